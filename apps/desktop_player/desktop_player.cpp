/*
 * Plays the game in an SDL window, by hand or, when screenshots are asked for, from a script
 * behind a hidden window. runDesktop reads the command line and builds one player, whose run()
 * goes through setUp, then interactive() or runScript(), then tearDown. By hand, SDL events become
 * touches, back keys and life-cycle calls, measured time goes to eng::frame, and present() shows
 * the result. A scripted run moves by one fixed interval per step() and reads its pictures back
 * with capture(). Each recorded input first calls syncRecorder(), so the recording places it
 * behind the right number of frames.
 */
#include "desktop_player/desktop_player.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "desktop_player/desktop_options.h"
#include "df_gles2/gles2_renderer.h"
#include "df_sdl/desktop_host.h"
#include "df_sdl/gl_window.h"
#include "df_sdl/mixer_audio.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/image.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/touch_dispatcher.h"
#include "script/built_assets.h"
#include "script/script_recorder.h"
#include "script/script_runner.h"
#include "shell/entry.h"

namespace df::desktop {
namespace {

using gles2::DrawStats;

// Scripted runs share the headless player's default wall clock, so their rounds match.
constexpr long long kScriptedClock = 1700000000;

// A failed open leaves the stream's fail bit set and turns the write into a no-op, so the one test
// at the end covers both steps. An existing file is replaced.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

class DesktopPlayer : public player::ScriptTarget {
public:
    explicit DesktopPlayer(DesktopOptions o) : opt_(std::move(o)), renderer_(window_.gl()) {}
    int run();

    // --- what the script runner asks of this player ------------------------------------
    void start() override;
    void frames(long long n) override;
    bool finished() const override;
    void hostVersion(int version) override { host_.version = version; }
    void hostReachable(bool reachable) override { host_.internetReachable = reachable; }
    void hostTime(long long seconds) override { host_.time = seconds; }
    void hostMissing(const std::string& method) override { host_.missing.insert(method); }
    void print(const player::Json& line) override { std::cout << player::jsonLine(line) << std::endl; }

private:
    // One requested screenshot is enough to make the whole run scripted: hidden window, fixed
    // steps, no sound device opened here. The script file is read in this mode alone.
    bool scripted() const { return !opt_.screenshots.empty(); }
    bool setUp();
    void tearDown();
    int interactive();
    int runScript();

    void handleEvent(const SDL_Event& e);
    void toBackground();
    void toForeground();
    void back();
    eng::Vec2 windowToFrame(int x, int y) const;
    void touchDown(eng::Vec2 px);
    void touchUp(eng::Vec2 px);
    void flushMove();
    void recreateContext();
    // Hands the recorder the frames stepped since it last heard.
    void syncRecorder();

    bool capture(const std::string& file, double at);
    void present();
    void startStorageWorker();
    void showStats();

    // Scripted runs: one display frame of one interval, then any screenshot that is due.
    void step();
    bool shotsDone() const { return nextShot_ >= opt_.screenshots.size(); }

    DesktopOptions opt_;
    eng::Application& app_ = gameApplication();
    // Must stay declared ahead of renderer_: members are built in declaration order, and the
    // constructor hands window_.gl() to the renderer.
    sdl::GlWindow window_;
    gles2::Gles2Renderer renderer_;
    sdl::MixerAudio audio_;
    sdl::DesktopHost host_;
    // Made in setUp and destroyed in tearDown; null means there is nothing to destroy.
    eng::Context* context_ = nullptr;
    std::ofstream recordFile_;
    std::unique_ptr<player::ScriptRecorder> recorder_;
    // How many of the director's frames the recorder has been told of; it lags behind frameCount()
    // until syncRecorder() catches up.
    unsigned long long recordedFrames_ = 0;
    std::string dataDir_;
    long long clockStart_ = 0;
    // Set by the first start(). Until then background changes and recording do nothing, and
    // tearDown skips the game's shutdown.
    bool started_ = false;
    bool quit_ = false;
    bool background_ = false;
    bool touching_ = false;
    bool movePending_ = false;
    // lastTouch_ is the last place sent to the game before the finger lifts; pendingMove_ is the
    // newest mouse place, still waiting for flushMove(). Both are in frame pixels.
    eng::Vec2 lastTouch_, pendingMove_;
    bool statsOn_ = false;
    unsigned presented_ = 0;
    bool storageWorkerAsked_ = false;
    // Index of the next screenshot to try. It moves on after a failed one too, so a file that
    // cannot be written does not hold up the rest.
    size_t nextShot_ = 0;
    int shotFailures_ = 0;
};

int DesktopPlayer::run() {
    // A failed set-up can stop at several points, so tearDown goes by recorder_, context_ and
    // started_ to see how far it came.
    if (!setUp()) {
        tearDown();
        return kExitNoDisplay;
    }
    const int rc = scripted() ? runScript() : interactive();
    tearDown();
    return rc;
}

bool DesktopPlayer::setUp() {
    const std::string assets = opt_.assetsDir.empty() ? player::defaultAssetsDir() : opt_.assetsDir;
    dataDir_ = opt_.dataDir.empty() ? defaultDataDir() : opt_.dataDir;
    std::error_code ec;
    // An existing folder is no error. A real failure is only logged and the game still runs.
    std::filesystem::create_directories(dataDir_, ec);
    if (ec) eng::log("desktop: cannot create the data folder %s (%s)", dataDir_.c_str(), ec.message().c_str());
    if (!std::filesystem::is_directory(assets, ec)) eng::log("desktop: no art sets under %s", assets.c_str());

    using namespace std::chrono;
    const long long wallNow = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // A start time from the command line wins in both modes; without one, a scripted run takes the
    // fixed clock and interactive play the real time.
    clockStart_ = opt_.clockStart ? *opt_.clockStart : scripted() ? kScriptedClock : wallNow;
    // The host's time follows game time here, so equal frame counts give equal answers however
    // fast the machine is. The cast drops fractions: from 1700000000, after 7.9 game seconds, the
    // answer is 1700000007.
    if (scripted())
        host_.clock = [this] { return clockStart_ + static_cast<long long>(eng::Director::get()->gameTime()); };

    eng::ContextDesc desc;
    // The game's clock moves with game time, so a recorded game replays with the same seeds.
    desc.clock = [this] { return double(clockStart_) + eng::Director::get()->gameTime(); };
    desc.renderer = &renderer_;
    desc.audio = &audio_;
    desc.host = &host_;
    desc.resourceRoot = assets;
    desc.dataDirectory = dataDir_;
    context_ = eng::createContext(desc);
    // The first frame's pictures decode while the window and its GL context open.
    shellLookAhead(opt_.frameWidth, opt_.frameHeight);

    std::string err;
    // A 480x800 frame at scale 0.5 gives a 240x400 window. The lower bound of 1 keeps a tiny scale
    // from rounding a side to zero.
    const int ww = std::max(1, int(std::lround(opt_.frameWidth * opt_.scale)));
    const int wh = std::max(1, int(std::lround(opt_.frameHeight * opt_.scale)));
    // Scripted runs draw into a frame-sized texture behind a hidden window.
    if (!window_.create("Drummel Foss", ww, wh, scripted(), &err)) {
        eng::log("desktop: %s", err.c_str());
        return false;
    }
    // SDL falls back to its invisible offscreen window when there is no display; a player
    // nobody can see is no use unless that was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    // Both this and the driver name can be null, so each is tested before a string is built from
    // it.
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && std::string(driver) == "offscreen";
    if (!scripted() && invisible && !(wanted && std::string(wanted) == "offscreen")) {
        eng::log(
            "desktop: no display to open a window on (is DISPLAY or WAYLAND_DISPLAY set?); "
            "screenshots work without one");
        return false;
    }
    // The device opens while the GL context is set up and the game starts; the boot's
    // preloads wait for it, the first sound (the menu's music) comes seconds later.
    if (!scripted()) audio_.openAside();
    // Comes after window_.create, which supplies the GL context that the renderer sets itself up
    // in.
    if (!renderer_.contextCreated(&err)) {
        eng::log("desktop: %s", err.c_str());
        return false;
    }
    int dw = 0, dh = 0;
    window_.drawableSize(dw, dh);
    // The drawable's pixels are compared, not the window's size, because the two can differ: on a
    // high-density display a 480x800 window may have 960x1600 pixels, and the frame then has to be
    // scaled.
    renderer_.setOffscreen(scripted() || dw != opt_.frameWidth || dh != opt_.frameHeight);
    // Scripted steps never swap the window, so there is no display to keep pace with.
    window_.setVsync(!scripted());
    eng::log("desktop: %s, frame %dx%d, window %dx%d", window_.describe().c_str(), opt_.frameWidth, opt_.frameHeight,
             ww, wh);

    if (!opt_.recordFile.empty()) {
        recordFile_.open(opt_.recordFile);
        // If the file cannot be opened, recorder_ stays null and play goes on unrecorded; every
        // use of the recorder tests for that.
        if (recordFile_) {
            recorder_ = std::make_unique<player::ScriptRecorder>(recordFile_);
            recorder_->header(opt_.frameWidth, opt_.frameHeight, clockStart_);
            // The headless host answers another version unless told; the rating prompt counts by it.
            recordFile_ << "host getVersion " << sdl::DesktopHost::buildVersion() << '\n';
        } else {
            eng::log("desktop: cannot write %s", opt_.recordFile.c_str());
        }
    }
    return true;
}

// A script may start the game again. The surface is then announced again, but the recording gets
// its start line only the first time.
void DesktopPlayer::start() {
    if (!started_ && recorder_) recorder_->start();
    started_ = true;
    app_.surfaceCreated(opt_.frameWidth, opt_.frameHeight);
}

void DesktopPlayer::tearDown() {
    // Has to come before the shutdown and the end of the context, while the director can still
    // tell its frame count.
    syncRecorder();
    recorder_.reset();  // writes the frames still owed
    recordFile_.close();
    // The game shuts down while its context is still there; a player that never started has
    // nothing to shut down.
    if (started_) app_.shutdown();
    // Textures die here and give their GL names back while the GL context still exists.
    if (context_) eng::destroyContext(context_);
    context_ = nullptr;
    // The context was given pointers to the audio and the renderer, so both are closed only after
    // it is gone.
    audio_.close();
    renderer_.releaseContextObjects();
    window_.destroy();
}

// --- interactive play ----------------------------------------------------------------

int DesktopPlayer::interactive() {
    start();
    eng::Director* d = eng::Director::get();
    const double freq = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    while (!quit_) {
        SDL_Event e;
        while (!quit_ && SDL_PollEvent(&e)) handleEvent(e);
        // Asked again after the events, since one of them may have closed the window or, through
        // F5, lost the GL context; no frame may be drawn after that.
        if (quit_ || d->hasEnded()) break;
        if (!d->isAnimating()) {
            // In the background no time passes: sleep until something happens.
            SDL_WaitEventTimeout(nullptr, 100);
            // Restarts the measurement, so ten seconds spent in the background do not reach the
            // game as one ten-second frame. The wait was given no event to fill, so whatever ended
            // it is still queued for the poll above.
            last = SDL_GetPerformanceCounter();
            continue;
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const double elapsed = double(now - last) / freq;
        last = now;
        // Sent just before the step, so the frame works with the newest pointer place.
        flushMove();
        if (eng::frame(elapsed) > 0) {
            present();
        } else {
            // No step was due yet: wait for the rest of the interval rather than spin.
            SDL_Delay(1);
        }
    }
    return 0;
}

// Shows the frame already drawn without moving the game on, which is why the expose event can call
// it for a stopped game.
void DesktopPlayer::present() {
    int dw = 0, dh = 0;
    window_.drawableSize(dw, dh);
    renderer_.present(dw, dh);
    window_.swap();
    renderer_.frameDone();
    startStorageWorker();
    // A window the frame does not fit exactly gets the frame stretched over it.
    renderer_.setOffscreen(dw != opt_.frameWidth || dh != opt_.frameHeight);
    ++presented_;
    // At 60 shown frames a second the title changes once a second.
    if (statsOn_ && presented_ % 60 == 0) showStats();
}

// After the first frame, which needs its storage at once anyway: the start is not held up
// by a second window and context.
void DesktopPlayer::startStorageWorker() {
    // The flag is set before the attempt, so a failure is logged once and not tried again on every
    // frame.
    if (storageWorkerAsked_) return;
    storageWorkerAsked_ = true;
    std::string err;
    if (!window_.makeSharedContext(&err))
        eng::log("desktop: no shared GL context (%s); texture storage is made on the main thread", err.c_str());
    renderer_.setSharedContext(window_.sharedContext());
}

void DesktopPlayer::showStats() {
    const DrawStats& s = renderer_.stats();
    char title[160];
    // snprintf cuts a title that would not fit the buffer.
    std::snprintf(title, sizeof title, "Drummel Foss - %zu draw calls, %zu quads, %zu texture switches", s.drawCalls,
                  s.quads, s.textureSwitches);
    SDL_SetWindowTitle(window_.window(), title);
    eng::log("desktop: draw calls %zu, quads %zu, texture switches %zu", s.drawCalls, s.quads, s.textureSwitches);
}

void DesktopPlayer::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // Minimizing a window can bring several of these events at once; background_ lets
                // just the first one through, and the events of the way back are handled alike.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: toBackground(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: toForeground(); break;
                case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // A stopped game draws no frames; show the last one again rather than garbage.
                    if (started_ && !eng::Director::get()->isAnimating()) {
                        eng::Director::get()->drawNewest();
                        present();
                    }
                    break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // The mouse is a single finger with id 0, so a second press is ignored while the first
            // still holds.
            if (e.button.button == SDL_BUTTON_LEFT && !touching_) touchDown(windowToFrame(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Only noted here. Motion without the button down means nothing to a touch game and is
            // dropped.
            if (touching_) {
                pendingMove_ = windowToFrame(e.motion.x, e.motion.y);
                movePending_ = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // Going to the background ends the touch early; the button's later release then finds
            // touching_ false and is ignored.
            if (e.button.button == SDL_BUTTON_LEFT && touching_) touchUp(windowToFrame(e.button.x, e.button.y));
            break;
        case SDL_KEYDOWN:
            // Without this, holding Escape would send a whole row of back keys.
            if (e.key.repeat) break;
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_BACKSPACE:
                case SDLK_AC_BACK: back(); break;
                case SDLK_F3:
                    statsOn_ = !statsOn_;
                    if (statsOn_)
                        showStats();
                    else
                        SDL_SetWindowTitle(window_.window(), "Drummel Foss");
                    break;
                case SDLK_F5: recreateContext(); break;
                case SDLK_F12: {
                    // The frame count names the file: frame 300 gives screenshot-300.png. A
                    // picture of the same frame number, even from an earlier run, is overwritten.
                    const std::string file =
                        dataDir_ + "/screenshot-" + std::to_string(eng::Director::get()->frameCount()) + ".png";
                    capture(file, eng::Director::get()->gameTime());
                    break;
                }
                default: break;
            }
            break;
        default: break;
    }
}

// SDL gives mouse places in window units, so the window's size is the divisor and not the
// drawable's. With a 480x800 frame in a 960x1600 window, (300, 400) becomes (150, 200). A window
// without a size leaves the point as it is, which avoids dividing by zero.
eng::Vec2 DesktopPlayer::windowToFrame(int x, int y) const {
    int ww = 0, wh = 0;
    window_.windowSize(ww, wh);
    if (ww <= 0 || wh <= 0) return {float(x), float(y)};
    return {float(x) * float(opt_.frameWidth) / float(ww), float(y) * float(opt_.frameHeight) / float(wh)};
}

void DesktopPlayer::touchDown(eng::Vec2 px) {
    eng::Director* d = eng::Director::get();
    touching_ = true;
    // Drops a move left over from an earlier touch, which flushMove() would otherwise send for
    // this one.
    movePending_ = false;
    lastTouch_ = px;
    syncRecorder();
    // The recording holds design coordinates, while the dispatcher takes frame pixels; the same
    // split holds for moves and releases.
    if (recorder_) recorder_->down(d->convertViewToDesign(px));
    d->touchDispatcher().touchesBegan({0}, {px});
}

// Moves between two frames collapse into the last one; the recording holds exactly what the game saw.
void DesktopPlayer::flushMove() {
    if (!movePending_ || !touching_) return;
    movePending_ = false;
    // A mouse that came back to the last sent place has not moved as far as the game can tell, so
    // nothing is sent or recorded.
    if (pendingMove_ == lastTouch_) return;
    eng::Director* d = eng::Director::get();
    lastTouch_ = pendingMove_;
    syncRecorder();
    if (recorder_) recorder_->move(d->convertViewToDesign(pendingMove_));
    d->touchDispatcher().touchesMoved({0}, {pendingMove_});
}

void DesktopPlayer::touchUp(eng::Vec2 px) {
    // The finger must reach its last place before it lifts. This has to run while touching_ is
    // still true, or flushMove() would return at once.
    flushMove();
    eng::Director* d = eng::Director::get();
    touching_ = false;
    syncRecorder();
    if (recorder_) recorder_->up(d->convertViewToDesign(px));
    d->touchDispatcher().touchesEnded({0}, {px});
}

// With 120 frames recorded and the director at 123, the recorder gets three more. Called ahead of
// every recorded input, this keeps frames and inputs in the order the game saw them.
void DesktopPlayer::syncRecorder() {
    if (!recorder_ || !started_) return;
    const unsigned long long now = eng::Director::get()->frameCount();
    for (; recordedFrames_ < now; ++recordedFrames_) recorder_->frame();
}

void DesktopPlayer::back() {
    eng::Director* d = eng::Director::get();
    syncRecorder();
    if (recorder_) recorder_->back();
    d->backKeyDispatcher().dispatchBack();
}

// The touch ends first, then the recording and the game go to the background, so a replay meets
// the same order.
void DesktopPlayer::toBackground() {
    if (background_ || !started_) return;
    background_ = true;
    // A finger cannot stay down while the app is away.
    if (touching_) touchUp(lastTouch_);
    syncRecorder();
    if (recorder_) recorder_->background();
    app_.enterBackground();
}

void DesktopPlayer::toForeground() {
    if (!background_) return;
    background_ = false;
    syncRecorder();
    if (recorder_) recorder_->foreground();
    app_.enterForeground();
}

// The renderer lets go of the old context before the window replaces it, and contextCreated() is
// reached only if the new one was made. Without a context nothing can be drawn, so a failure ends
// the run.
void DesktopPlayer::recreateContext() {
    std::string err;
    renderer_.contextLost();
    if (!window_.recreateContext(&err) || !renderer_.contextCreated(&err)) {
        eng::log("desktop: cannot re-create the GL context: %s", err.c_str());
        quit_ = true;
        return;
    }
    renderer_.setSharedContext(window_.sharedContext());
    // The swap interval belongs to a GL context, so the new one needs it set again.
    window_.setVsync(!scripted());
    app_.surfaceCreated(opt_.frameWidth, opt_.frameHeight);
    eng::log("desktop: GL context re-created, %zu textures uploaded again", renderer_.textureCount());
}

// Scripted steps put off their drawing, so the newest frame is drawn here before it is read back.
// If the pixels cannot be read, png stays empty, and one test covers reading, encoding and
// writing.
bool DesktopPlayer::capture(const std::string& file, double at) {
    eng::Director::get()->drawNewest();
    eng::Image img;
    std::vector<uint8_t> png;
    if (renderer_.readPixels(img)) png = eng::encodePng(img);
    if (png.empty() || !writeFile(file, png)) {
        eng::log("desktop: cannot write the screenshot %s", file.c_str());
        return false;
    }
    const DrawStats& s = renderer_.stats();
    eng::log("desktop: screenshot %s at %.2f s: %dx%d, %zu draw calls, %zu quads, %zu texture switches", file.c_str(),
             at, img.width, img.height, s.drawCalls, s.quads, s.textureSwitches);
    return true;
}

// --- scripted screenshots --------------------------------------------------------------

bool DesktopPlayer::finished() const { return shotsDone() || quit_ || eng::Director::get()->hasEnded(); }

void DesktopPlayer::step() {
    eng::Director* d = eng::Director::get();
    const double interval = d->getAnimationInterval();
    // Only the frames of the screenshots are drawn.
    eng::frame(interval, eng::FrameDraw::Later);
    while (!shotsDone()) {
        const Screenshot& s = opt_.screenshots[nextShot_];
        // The time becomes a frame number: at 1/60 second per frame, 2.5 s is frame 150. Time 0
        // becomes frame 1, since a frame has to be stepped before there is a picture.
        const auto due = static_cast<unsigned long long>(std::max(1LL, std::llround(s.at / interval)));
        // Screenshots are taken in the order given, several on one frame if they are due together.
        // One listed behind a later time waits for that one.
        if (d->frameCount() < due) break;
        if (!capture(s.file, s.at)) ++shotFailures_;
        ++nextShot_;
    }
    renderer_.frameDone();
    startStorageWorker();
    // A hidden window gets no input worth handling, but SDL reports Ctrl+C as a quit event, and
    // this occasional poll is how a long run notices it.
    if (d->frameCount() % 120 == 0) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit_ = true;
    }
}

// Stops within a long advance once the last screenshot is taken; the rest of the script's time
// would show nothing.
void DesktopPlayer::frames(long long n) {
    for (long long i = 0; i < n && !finished(); ++i) step();
}

int DesktopPlayer::runScript() {
    std::vector<player::Command> commands;
    if (!opt_.scriptFile.empty()) {
        std::ifstream in(opt_.scriptFile);
        if (!in) {
            eng::log("desktop: cannot read the script %s", opt_.scriptFile.c_str());
            return 1;
        }
        // The whole script is parsed before the game starts, so a mistake in its last line costs
        // no playing time.
        player::ScriptResult p = player::parseScript(in);
        if (p.error) {
            eng::log("desktop: %s: %s", opt_.scriptFile.c_str(), p.error->text().c_str());
            return 2;
        }
        commands = std::move(p.commands);
    }
    // A script that does not start the game itself gets it started before its first line.
    if (commands.empty() || !std::holds_alternative<player::cmd::Start>(commands.front().body)) start();

    player::ScriptRunner runner(*this);
    // The runner's base is the script's own folder, so the working folder does not matter.
    if (!opt_.scriptFile.empty()) runner.setFileBase(std::filesystem::absolute(opt_.scriptFile).parent_path());
    for (const player::Command& command : commands) {
        const player::ScriptRunner::Outcome o = runner.run(command);
        if (o == player::ScriptRunner::Outcome::Failed) {
            eng::log("desktop: %s: %s", opt_.scriptFile.c_str(), runner.error().c_str());
            return 2;
        }
        if (o == player::ScriptRunner::Outcome::Finished) break;
    }
    eng::Director* d = eng::Director::get();
    // Screenshots may be due after the script's last command, so the game is stepped on until they
    // are taken.
    while (!finished()) {
        // A stopped game adds no frames, so the next screenshot would never fall due and this loop
        // would not end.
        if (!d->isAnimating()) {
            eng::log("desktop: the script leaves the game in the background; no more screenshots");
            return 1;
        }
        step();
    }
    // Reached when a quit or the game's own end made finished() true with screenshots still open.
    if (!shotsDone()) {
        eng::log("desktop: the game ended before every screenshot was taken");
        return 1;
    }
    return shotFailures_ ? 1 : 0;
}

}  // namespace

// Status 2 is given here for a bad command line, and help goes to standard output with status 0;
// neither case builds a player or opens a window.
int runDesktop(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    OptionsResult r = parseOptions(args);
    if (!r.ok()) {
        std::fprintf(stderr, "drummelfoss: %s\n%s", r.error.c_str(), usageText());
        return 2;
    }
    if (r.options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    DesktopPlayer player(std::move(r.options));
    return player.run();
}

}  // namespace df::desktop
