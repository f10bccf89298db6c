/*
 * Runs a scripted session of the game without a window and prints what happens as JSON lines. A
 * Player prepares a data folder and a runtime, then hooks listeners into audio, host calls, log
 * and director, so lines go out while a command is still executing. Parsed commands from a script
 * file, standard input or the demo pass one at a time through Player::run. The director's End
 * event sets the shared `ended` flag, which cuts gestures short and stops the run loops with
 * success.
 */
#include "headless/player.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bridge/native_entry.h"
#include "df_headless/runtime.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/user_default.h"
#include "headless/game_hooks.h"
#include "headless/json_state.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

namespace df::player {

namespace fs = std::filesystem;

namespace {

const char* directorOp(eng::DirectorEvent e) {
    switch (e) {
        case eng::DirectorEvent::Pause: return "pause";
        case eng::DirectorEvent::Resume: return "resume";
        case eng::DirectorEvent::End: return "end";
        case eng::DirectorEvent::StopAnimation: return "stop-animation";
        case eng::DirectorEvent::StartAnimation: return "start-animation";
    }
    return "";
}

}  // namespace

// `out` is a reference, so the caller's stream must outlive the Player, while the options are
// copied and may come from a temporary. `runtime` stays null when setup fails.
struct Player::Impl {
    HeadlessOptions options;
    std::ostream& out;
    std::unique_ptr<df::headless::Runtime> runtime;
    fs::path dataDir;
    bool ownsDataDir = false;
    bool ended = false;

    Impl(const HeadlessOptions& o, std::ostream& os) : options(o), out(os) {}

    ~Impl() {
        // The listeners capture this object and write to `out`, so they are detached before
        // shutdown can set them off. The shell is shut down while the runtime still exists, and
        // the runtime goes last.
        if (runtime) {
            // The shutdown's own audio and log traffic is not part of the run.
            runtime->audio().listener = nullptr;
            runtime->host().listener = nullptr;
            eng::setLogSink(nullptr);
            eng::Director::get()->setEventListener(nullptr);
            shellShutdown();
            runtime.reset();
        }
        eng::setLogSink(nullptr);
        if (ownsDataDir) {
            std::error_code ec;
            fs::remove_all(dataDir, ec);
        }
        out.flush();
    }

    Json event(const char* name) const {
        Json j;
        j["event"] = name;
        j["time"] = stable(eng::Director::get()->gameTime());
        return j;
    }
    void print(const Json& j) { out << jsonLine(j) << '\n'; }

    // Called from listen() and again after a start command, so the director has this listener once
    // the surface exists. The End line is printed before `ended` is set.
    void listenToDirector() {
        eng::Director::get()->setEventListener([this](eng::DirectorEvent e) {
            Json j = event("director");
            j["op"] = directorOp(e);
            print(j);
            if (e == eng::DirectorEvent::End) ended = true;
        });
    }

    void listen() {
        runtime->audio().keepEvents = false;
        runtime->audio().listener = [this](const df::headless::AudioEvent& e) {
            if (e.op == "end") return;  // the audio module closing at shutdown
            // The keys depend on the operation: a music play carries `file` and `loop`, an effect
            // play `file` and `id`, a preload `file`, an effect stop `id`, and a volume change
            // `value`. A music stop prints `op` alone.
            Json j = event(e.music ? "music" : "effect");
            j["op"] = e.op;
            const bool play = e.op == "play";
            if (play || e.op == "preload") j["file"] = e.file;
            if (e.music) {
                if (play) j["loop"] = e.loop;
            } else if (play || e.op == "stop") {
                j["id"] = e.id;
            }
            if (e.op == "volume") j["value"] = stable(e.value);
            print(j);
        };
        runtime->host().listener = [this](const df::headless::HostCall& c) {
            Json j = event("host");
            j["method"] = c.method;
            if (c.answer)
                j["answer"] = *c.answer;
            else
                j["arg"] = c.arg;
            print(j);
        };
        eng::setLogSink([this](const std::string& line) {
            Json j = event("log");
            j["text"] = line;
            print(j);
        });
        listenToDirector();
    }
};

// Sets up in order: data folder, assets folder, runtime, listeners. A failure stores a message and
// an exit status and returns early, leaving an object without a runtime that must not be given
// commands.
Player::Player(const HeadlessOptions& options, std::ostream& out) : impl_(std::make_unique<Impl>(options, out)) {
    Impl& p = *impl_;
    std::error_code ec;
    if (options.dataDir) {
        p.dataDir = *options.dataDir;
        if (!fs::is_directory(p.dataDir, ec) && !fs::create_directories(p.dataDir, ec)) {
            setupError_ = "--data: cannot make the folder '" + p.dataDir.string() + "'";
            setupStatus_ = 2;
            return;
        }
    } else {
        std::string tmpl = (fs::temp_directory_path(ec) / "drummelfoss-XXXXXX").string();
        if (ec || !mkdtemp(tmpl.data())) {
            setupError_ = "cannot make a temporary folder for the saved progress";
            setupStatus_ = 1;
            return;
        }
        p.dataDir = tmpl;
        p.ownsDataDir = true;
    }
    const std::string assets = options.assetsDir ? *options.assetsDir : defaultAssetsDir();
    if (options.assetsDir && !fs::is_directory(assets, ec)) {
        setupError_ = "--assets: no such folder '" + assets + "'";
        setupStatus_ = 2;
        return;
    }
    df::headless::RuntimeOptions ro;
    ro.frameWidth = options.frameWidth;
    ro.frameHeight = options.frameHeight;
    ro.clockStart = options.clock;
    ro.assetsRoot = assets;
    p.runtime = std::make_unique<df::headless::Runtime>(ro);
    // Set before a command can run, so that saved values go to this run's folder. listen() comes
    // last because it reaches through the runtime.
    eng::setUserDefaultDirectory(p.dataDir.string());
    p.listen();
}

Player::~Player() = default;

// Runs one command and tells the caller whether to go on. The visitor picks its branch by the type
// held in the command's body, so a new command type needs a branch here or it does nothing. Setup
// must have succeeded, as the runtime is used unchecked.
Player::Outcome Player::run(const Command& command) {
    Impl& p = *impl_;
    df::headless::Runtime& rt = *p.runtime;
    const auto fail = [&](const std::string& why) {
        error_ = ScriptError{command.line, why}.text();
        return Outcome::Failed;
    };
    // Each step stops a command short once the application has ended.
    const auto going = [&] { return !p.ended; };

    using namespace cmd;
    Outcome outcome = Outcome::Continue;
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Start>) {
                shellSurfaceCreated(p.options.frameWidth, p.options.frameHeight);
                p.listenToDirector();
            } else if constexpr (std::is_same_v<T, Advance>) {
                rt.advance(c.seconds);
            } else if constexpr (std::is_same_v<T, Frames>) {
                rt.frames(c.count);
            } else if constexpr (std::is_same_v<T, Touch>) {
                if (c.phase == Phase::Down) rt.touchDown(c.finger, c.point);
                if (c.phase == Phase::Move) rt.touchMove(c.finger, c.point);
                if (c.phase == Phase::Up) rt.touchUp(c.finger, c.point);
            } else if constexpr (std::is_same_v<T, Drag>) {
                // One frame runs before each move and one more before the lift. Three points take
                // three frames: down, frame, move, frame, move, frame, up. A single point acts
                // like a tap. The list must not be empty, since front() and back() are read
                // unchecked.
                rt.touchDown(0, c.points.front());
                for (size_t i = 1; i < c.points.size() && going(); ++i) {
                    rt.frames(1);
                    if (going()) rt.touchMove(0, c.points[i]);
                }
                if (going()) rt.frames(1);
                if (going()) rt.touchUp(0, c.points.back());
            } else if constexpr (std::is_same_v<T, Tap>) {
                rt.touchDown(0, c.point);
                if (going()) rt.frames(1);
                if (going()) rt.touchUp(0, c.point);
            } else if constexpr (std::is_same_v<T, Back>) {
                rt.backKey();
            } else if constexpr (std::is_same_v<T, Background>) {
                shellEnterBackground();
            } else if constexpr (std::is_same_v<T, Foreground>) {
                shellEnterForeground();
            } else if constexpr (std::is_same_v<T, HostVersion>) {
                // This branch and the next three only set state on the host, which is made during
                // setup, so they can come before start.
                rt.host().version = c.version;
            } else if constexpr (std::is_same_v<T, HostReachable>) {
                rt.host().internetReachable = c.reachable;
            } else if constexpr (std::is_same_v<T, HostTime>) {
                rt.host().time = c.time;
            } else if constexpr (std::is_same_v<T, HostMissing>) {
                rt.host().missing.insert(c.method);
            } else if constexpr (std::is_same_v<T, NativeAdd>) {
                // The natives go through even before start: a host may call them then.
                nativeAdd(c.a, c.b);
            } else if constexpr (std::is_same_v<T, NativeCount>) {
                nativeGetcountLayer(c.count);
            } else if constexpr (std::is_same_v<T, NativeFriendInfo>) {
                nativeFbFriendInfo(c.rank, c.name, c.score);
            } else if constexpr (std::is_same_v<T, NativeFriendData>) {
                std::vector<uint8_t> photo;
                // An absolute photo path replaces fileBase_ here, while a relative one is looked
                // up below it. With no photo named, the buffer stays empty. The length, width and
                // height passed on are the script's own numbers, not measured from the file.
                const fs::path file = fileBase_ / c.photoFile;
                std::error_code ec;
                if (!c.photoFile.empty() && (!fs::is_regular_file(file, ec) || !eng::readWholeFile(file.string(), photo))) {
                    outcome = fail("cannot read the photo file '" + file.string() + "'");
                } else {
                    nativeFbFriendData(c.rank, c.name, c.score, photo.data(), photo.size(), c.length, c.width,
                                       c.height, c.flag);
                }
            } else if constexpr (std::is_same_v<T, Open>) {
                const GameHooks& hooks = gameHooks();
                // Any screen other than the two named ones falls to the leaderboard hook, so a new
                // Screen value needs its own case.
                void (*open)() = c.screen == Screen::SettingLayer ? hooks.openSettingLayer
                                 : c.screen == Screen::AboutLayer ? hooks.openAboutLayer
                                                                  : hooks.openFacebookLeaderboard;
                const std::string what = std::string("open ") + screenName(c.screen);
                if (!open) {
                    outcome = fail(what + " is not available in this build of the game");
                } else if (!GameScene::sharedScene()) {
                    outcome = fail(what + " needs the root layer: run start first");
                } else {
                    open();
                }
            } else if constexpr (std::is_same_v<T, Dump>) {
                Json j = p.event("dump");
                const Json state = dumpState();
                for (const auto& [k, v] : state.items()) j[k] = v;
                p.print(j);
            } else if constexpr (std::is_same_v<T, Tree>) {
                Json j = p.event("tree");
                j["root"] = sceneTree();
                p.print(j);
            }
        },
        command.body);
    // Flushed after each command, so a driver waiting on a pipe gets the full answer before it
    // sends the next one.
    p.out.flush();
    if (outcome == Outcome::Continue && p.ended) outcome = Outcome::Ended;
    return outcome;
}

namespace {

// A game that ends early counts as success: the remaining commands are dropped and the status is
// 0.
int runCommands(Player& player, const std::vector<Command>& commands, std::ostream& err) {
    for (const Command& c : commands) {
        const Player::Outcome o = player.run(c);
        if (o == Player::Outcome::Ended) return 0;
        if (o == Player::Outcome::Failed) {
            err << "drummelfoss: " << player.error() << '\n';
            return 2;
        }
    }
    return 0;
}

}  // namespace

// Options, help and a script file are dealt with before the Player is built, so a mistake in them
// leaves no temporary folder and no game output. Needs argc of at least 1.
int runHeadless(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    HeadlessOptions options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        err << "drummelfoss: " << error << '\n' << kUsage << '\n';
        return 2;
    }
    if (options.help) {
        out << kUsage << '\n';
        return 0;
    }

    // A script file is read and checked whole before anything runs.
    std::vector<Command> commands;
    // Photo paths are relative to the script's folder: for /a/b/run.txt the base becomes /a/b.
    // Commands from standard input use the current folder.
    fs::path base = fs::current_path();
    if (options.scriptFile) {
        std::ifstream f(*options.scriptFile);
        if (!f) {
            err << "drummelfoss: --script: cannot read '" << *options.scriptFile << "'\n" << kUsage << '\n';
            return 2;
        }
        ScriptResult script = parseScript(f);
        if (script.error) {
            err << "drummelfoss: " << script.error->text() << '\n';
            return 2;
        }
        commands = std::move(script.commands);
        base = fs::absolute(*options.scriptFile).parent_path();
    }

    Player player(options, out);
    if (!player.ok()) {
        err << "drummelfoss: " << player.setupError() << '\n';
        return player.setupStatus();
    }
    player.setFileBase(base);
    if (options.scriptFile) return runCommands(player, commands, err);

    // Standard input runs line by line, so a driver can read each answer before it writes on.
    std::string line;
    // `n` counts each line read, with or without a command, so an error names the line as the
    // sender counts it. A bad line is found only when reached, after the commands before it have
    // run.
    for (int n = 1; std::getline(in, line); ++n) {
        LineResult r = parseLine(line, n);
        if (r.error) {
            err << "drummelfoss: " << r.error->text() << '\n';
            return 2;
        }
        if (!r.command) continue;
        const Player::Outcome o = player.run(*r.command);
        if (o == Player::Outcome::Ended) return 0;
        if (o == Player::Outcome::Failed) {
            err << "drummelfoss: " << player.error() << '\n';
            return 2;
        }
    }
    return 0;
}

// The coordinates go with the default 480 by 800 frame that runDemo uses: the tap at x 240 is at
// half the width, and the drags move in steps of 55, such as 145, 200, 255, 310.
const char* const kDemoScript = R"(# Boot to the menu, start a round, draw a few chains, look at the board.
start
advance 7.1
dump
tap 240 362
advance 6
drag 77 145 77 200 77 255 77 310
advance 0.5
drag 132 145 187 145 242 145
advance 0.5
drag 297 365 297 310 352 310
advance 1
dump
)";

int runDemo(std::ostream& out, std::ostream& err) {
    std::istringstream script(kDemoScript);
    ScriptResult parsed = parseScript(script);
    if (parsed.error) {
        err << "drummelfoss: demo script: " << parsed.error->text() << '\n';
        return 1;
    }
    Player player(HeadlessOptions{}, out);
    if (!player.ok()) {
        err << "drummelfoss: " << player.setupError() << '\n';
        return 1;
    }
    return runCommands(player, parsed.commands, err);
}

}  // namespace df::player
