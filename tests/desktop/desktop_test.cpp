// The desktop player end to end: its screenshots against the headless host's render list
// of the same frames, and live input turned into a replayable script.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop_player/desktop_player.h"
#include "df_headless/runtime.h"
#include "df_sdl/desktop_host.h"
#include "eng/backend/renderer.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/user_default.h"
#include "gl_fixture.h"
#include "headless_player/headless_player.h"
#include "run_desktop.h"
#include "screens/setting_layer.h"
#include "script/script.h"
#include "session/my_singleton.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

namespace fs = std::filesystem;

namespace {

// An unset variable gives an empty path, which the tests that need assets take as the sign to
// skip.
std::string assetsRoot() {
    const char* a = std::getenv("DF_ASSETS");
    return a ? a : "";
}

struct TempDir {
    TempDir() {
        // mkdtemp() replaces the X characters in place, so it needs a writable buffer, and t then
        // holds the real directory name.
        std::string t = (fs::temp_directory_path() / "df-desktop-XXXXXX").string();
        path = mkdtemp(t.data()) ? t : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Keeps every picture as the engine uploads it (premultiplied), for the expected colours.
class ImageKeeper : public eng::Renderer {
public:
    void uploadTexture(uint32_t id, const eng::Image& image) override { images[id] = image; }
    void allocateTexture(uint32_t id, int w, int h) override {
        eng::Image& img = images[id];
        img.width = w;
        img.height = h;
        // Four bytes a pixel, all zero, so the parts no region upload has filled are transparent
        // black.
        img.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    }
    // The texture must already be known and the region must fit inside it, as nothing is checked
    // here. The source rows are packed at w * 4 bytes, while the target steps by the full picture
    // width: in a picture 64 wide, x 3 and y 2 start at byte (2 * 64 + 3) * 4 = 524.
    void uploadTextureRegion(uint32_t id, int x, int y, int w, int h, const uint8_t* rows) override {
        eng::Image& img = images[id];
        for (int r = 0; r < h; ++r)
            std::copy_n(rows + size_t(r) * size_t(w) * 4, size_t(w) * 4,
                        &img.rgba[(size_t(y + r) * size_t(img.width) + size_t(x)) * 4]);
    }
    void destroyTexture(uint32_t id) override { images.erase(id); }
    // Nothing is drawn on this side; capture() reads the director's render list instead.
    void drawFrame(const eng::RenderList&, eng::Size, eng::Size) override {}
    std::unordered_map<uint32_t, eng::Image> images;
};

// One quad of the render list with its node's type and image name copied out, so it stays usable
// after the frame and the nodes are gone.
struct Probe {
    eng::RenderQuad quad;
    std::string type, image;
    bool clipped = false;
    eng::Rect clip;
};

// A frozen frame. The textures are copies, so later uploads or destroyed textures do not change
// the colours expected from it.
struct Capture {
    unsigned long long frame = 0;
    std::vector<Probe> quads;
    std::unordered_map<uint32_t, eng::Image> textures;
    eng::Size win, framePx;
};

// Reads the director's current render list, so it must be called while the headless game is still
// alive. Quads keep their drawing order, which compare() relies on to find what covers what.
Capture capture(const ImageKeeper& keeper) {
    eng::Director* d = eng::Director::get();
    Capture c;
    c.frame = d->frameCount();
    c.win = d->getWinSize();
    c.framePx = d->getFrameSize();
    const eng::RenderList& list = d->renderList();
    for (const eng::RenderQuad& q : list.quads()) {
        Probe p;
        p.quad = q;
        p.quad.node = nullptr;  // valid during the frame only
        if (q.node) {
            p.type = q.node->typeName();
            p.image = q.node->imageName();
        }
        // The clip is an index into the list's clip rectangles, and a negative one means the quad
        // is not clipped.
        if (q.clip >= 0) {
            p.clipped = true;
            p.clip = list.clips()[size_t(q.clip)];
        }
        // A texture the keeper does not hold is left out, and compare() then skips the quads that
        // use it.
        if (auto it = keeper.images.find(q.texture); it != keeper.images.end()) c.textures[q.texture] = it->second;
        c.quads.push_back(std::move(p));
    }
    return c;
}

// GL's LINEAR sampling with CLAMP_TO_EDGE at (u, v); `minAlpha` is the least opaque tap.
Rgba sample(const eng::Image& img, float u, float v, int& minAlpha) {
    // Texel centres lie at half positions. For a width of 4, u = 0.5 gives x = 1.5, so texels 1
    // and 2 each count for half.
    const float x = u * float(img.width) - 0.5f, y = v * float(img.height) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    float acc[4] = {0, 0, 0, 0};
    minAlpha = 255;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            // Clamping the index repeats the border texel, which is what CLAMP_TO_EDGE does.
            const int sx = std::clamp(x0 + dx, 0, img.width - 1), sy = std::clamp(y0 + dy, 0, img.height - 1);
            const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const Rgba p = pixelAt(img, sx, sy);
            // A tap with almost no weight does not affect the colour, so a transparent neighbour
            // there must not rule the sample out.
            if (w > 0.001f) minAlpha = std::min(minAlpha, p.a);
            acc[0] += w * float(p.r);
            acc[1] += w * float(p.g);
            acc[2] += w * float(p.b);
            acc[3] += w * float(p.a);
        }
    }
    return {int(std::lround(acc[0])), int(std::lround(acc[1])), int(std::lround(acc[2])), int(std::lround(acc[3]))};
}

// Besides the failures, this keeps what was really compared, with repeats, so a test can ask
// whether a given picture or at least 40 tiles were among it.
struct Comparison {
    int checked = 0;
    std::vector<std::string> failures;
    std::multiset<std::string> types, images;
};

// For each plain, opaque, uncovered textured quad: the screenshot pixel under its centre
// is the texture's colour there.
Comparison compare(const Capture& c, const eng::Image& png) {
    Comparison r;
    // Frame pixels per point, taken from the widths and used for both axes: 720 pixels over 480
    // points would give 1.5.
    const float scale = c.framePx.width / c.win.width;
    for (size_t i = 0; i < c.quads.size(); ++i) {
        const Probe& p = c.quads[i];
        const eng::RenderQuad& q = p.quad;
        // With any other blend the pixel would not simply be the texture's colour.
        if (!q.texture || !(q.blend == eng::BlendFunc{})) continue;
        bool white = true;
        // A vertex colour other than opaque white would tint or fade the texture.
        for (const eng::RenderVertex& v : q.v) white = white && v.r == 255 && v.g == 255 && v.b == 255 && v.a == 255;
        // Corners 0 and 1 share a row and 0 and 2 a column, in both position and texture
        // coordinates. So u depends on x alone and v on y alone, and each can be interpolated by
        // itself below.
        const bool upright = q.v[0].y == q.v[1].y && q.v[2].y == q.v[3].y && q.v[0].x == q.v[2].x &&
                             q.v[1].x == q.v[3].x && q.v[0].v == q.v[1].v && q.v[0].u == q.v[2].u;
        const float w = q.v[1].x - q.v[0].x, h = q.v[2].y - q.v[0].y;
        // The size test also drops mirrored quads, whose width or height comes out negative here.
        if (!white || !upright || w < 16 || h < 16) continue;
        // The frame pixel under the centre, and where its centre lies in points.
        const int px = int(std::floor(q.world.midX() * scale)), pyUp = int(std::floor(q.world.midY() * scale));
        if (px < 0 || pyUp < 0 || px >= png.width || pyUp >= png.height) continue;
        // At scale 1.5 a centre of 100.3 points falls in pixel 150, whose own centre is 150.5 /
        // 1.5 = 100.33 points. The texture is sampled there, not at 100.3.
        const eng::Vec2 at{(float(px) + 0.5f) / scale, (float(pyUp) + 0.5f) / scale};
        // One point of margin on each side keeps the sample away from clip edges and neighbouring
        // quads, where rounding could decide the pixel.
        const eng::Rect pad(at.x - 1, at.y - 1, 2, 2);
        auto inside = [&](const eng::Rect& rc) {
            return rc.containsPoint(pad.origin) && rc.containsPoint({pad.maxX(), pad.maxY()});
        };
        if (p.clipped && !inside(p.clip)) continue;
        bool covered = false;
        // Later quads are drawn on top. Any whose bounds touch the margin counts as cover, even if
        // it is transparent there, so a doubtful pixel is skipped and not compared.
        for (size_t j = i + 1; j < c.quads.size() && !covered; ++j) covered = c.quads[j].quad.world.intersects(pad);
        if (covered) continue;
        auto tex = c.textures.find(q.texture);
        if (tex == c.textures.end()) continue;
        // At x 125 in a quad from 100 to 200 with u from 0 to 0.5, u is 0.125.
        const float u = q.v[0].u + (at.x - q.v[0].x) / w * (q.v[1].u - q.v[0].u);
        const float v = q.v[0].v + (at.y - q.v[0].y) / h * (q.v[2].v - q.v[0].v);
        int minAlpha = 0;
        const Rgba want = sample(tex->second, u, v, minAlpha);
        // A translucent sample would let whatever lies beneath show through, and its colour is not
        // known here.
        if (minAlpha < 255) continue;
        // Frame pixels count up from the bottom and picture rows down from the top: in a picture
        // 800 high, pyUp 0 is row 799.
        const Rgba got = pixelAt(png, px, png.height - 1 - pyUp);
        ++r.checked;
        r.types.insert(p.type);
        r.images.insert(p.image);
        if (!near(got, want, 6))
            r.failures.push_back(p.type + " " + p.image + " at (" + std::to_string(px) + "," +
                                 std::to_string(png.height - 1 - pyUp) + "): got " + str(got) + ", want " + str(want));
    }
    return r;
}

eng::Image readPng(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    eng::DecodeResult d = eng::decodePng(bytes.data(), bytes.size());
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(d.ok()) << path << ": " << d.error;
    return d.image;
}

// Turns positions and times into text for scripts and arguments, so both players work from nearly
// the same number: frame 1 / 60.0 becomes 0.016667.
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", v);
    return b;
}

// The headless side: the same boot, the same clock, pictures kept at upload.
class HeadlessGame {
public:
    HeadlessGame(int w, int h, const std::string& data) {
        df::headless::RuntimeOptions o;
        o.frameWidth = w;
        o.frameHeight = h;
        o.assetsRoot = assetsRoot();
        o.dataDir = data;
        runtime_ = std::make_unique<df::headless::Runtime>(o);
        // Both players must report the same version to the game, or their states could differ for
        // that reason alone.
        runtime_->host().version = df::sdl::DesktopHost::buildVersion();
        // Set before the surface is created, so that the pictures uploaded during boot are kept as
        // well.
        eng::Director::get()->setRenderer(&keeper_);
        shellSurfaceCreated(w, h);
    }
    ~HeadlessGame() {
        // The game shuts down while the runtime still exists, and keeper_ outlives both, since the
        // director was given a pointer to it.
        shellShutdown();
        runtime_.reset();
    }
    df::headless::Runtime& rt() { return *runtime_; }
    Capture capture() const { return ::capture(keeper_); }

private:
    ImageKeeper keeper_;
    std::unique_ptr<df::headless::Runtime> runtime_;
};

// Takes the first match in drawing order. With no match the test fails and a zero point comes
// back.
eng::Vec2 centreOf(const Capture& c, const std::string& image) {
    for (const Probe& p : c.quads)
        if (p.image == image) return {p.quad.world.midX(), p.quad.world.midY()};
    ADD_FAILURE() << "no quad shows " << image;
    return {};
}

void expectMatches(const Comparison& r, const std::string& what, int minChecked) {
    // compare() skips any quad it cannot judge, so without a minimum a frame where nothing was
    // checked would pass.
    EXPECT_GE(r.checked, minChecked) << what;
    EXPECT_TRUE(r.failures.empty()) << what << ": " << r.failures.size() << " of " << r.checked
                                    << " pixels differ, first: " << (r.failures.empty() ? "" : r.failures[0]);
}

// Plays the same round twice: first headless, capturing the menu, the board and the result, then
// in the desktop player from a script, with a screenshot at each captured frame. Each picture is
// then checked against the matching render list.
TEST(DesktopPlayer, ScreenshotsMatchTheHeadlessRenderList) {
    if (assetsRoot().empty()) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    TempDir tmp;
    Capture menu, board, result;
    eng::Vec2 play;
    {
        HeadlessGame g(480, 800, tmp / "headless");
        g.rt().advance(7.5);
        menu = g.capture();
        // The button's place is read from the captured menu, so the tap follows the layout and not
        // a fixed position.
        play = centreOf(menu, "Menu_btn_P_1.png");
        g.rt().tap(play);
        g.rt().advance(12);
        board = g.capture();
        g.rt().advance(70);
        result = g.capture();
    }
    // The script stops at the tap. The later waits come from the --at times, which keep the player
    // running until the last screenshot.
    std::ofstream(tmp / "round.txt") << "start\nadvance 7.5\ntap " << num(play.x) << " " << num(play.y) << "\n";
    // Times are given in seconds at 60 frames each: a capture at frame 450 asks for a screenshot
    // at 7.5.
    const int rc = runDesktopWith({"--assets", assetsRoot(), "--data", tmp / "desktop", "--script", tmp / "round.txt",
                                   "--screenshot", tmp / "menu.png", "--at", num(menu.frame / 60.0), "--screenshot",
                                   tmp / "board.png", "--at", num(board.frame / 60.0), "--screenshot",
                                   tmp / "result.png", "--at", num(result.frame / 60.0)});
    if (rc == df::desktop::kExitNoDisplay) GTEST_SKIP() << "no display or GLES 2 context can be made here";
    ASSERT_EQ(rc, 0);

    const eng::Image m = readPng(tmp / "menu.png"), b = readPng(tmp / "board.png"), r = readPng(tmp / "result.png");
    for (const eng::Image* img : {&m, &b, &r}) {
        EXPECT_EQ(img->width, 480);
        EXPECT_EQ(img->height, 800);
    }
    const Comparison cm = compare(menu, m);
    expectMatches(cm, "menu", 3);
    EXPECT_EQ(cm.images.count("Menu_btn_P_1.png"), 1u);
    EXPECT_EQ(cm.images.count("Menu_btn_I_1.png"), 1u);
    const Comparison cb = compare(board, b);
    expectMatches(cb, "board", 40);
    EXPECT_GE(cb.types.count("Box"), 40u) << "the tiles themselves must be among the pixels compared";
    expectMatches(compare(result, r), "result", 3);
}

// The headless side swaps the scene's children by hand, while the desktop side uses the script's
// open line. Matching pictures show that both lead to the same screen.
TEST(DesktopPlayer, ScriptsOpenTheScreensNoScreenOpens) {
    if (assetsRoot().empty()) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    TempDir tmp;
    Capture settings;
    {
        HeadlessGame g(480, 800, tmp / "headless");
        g.rt().advance(7.1);
        GameScene::sharedScene()->removeAllChildren(true);
        GameScene::sharedScene()->addChild(SettingLayer::initSettingLayer());
        g.rt().advance(1);
        settings = g.capture();
    }
    std::ofstream(tmp / "settings.txt") << "start\nadvance 7.1\nopen SettingLayer\n";
    const int rc =
        runDesktopWith({"--assets", assetsRoot(), "--data", tmp / "desktop", "--script", tmp / "settings.txt",
                        "--screenshot", tmp / "settings.png", "--at", num(settings.frame / 60.0)});
    if (rc == df::desktop::kExitNoDisplay) GTEST_SKIP() << "no display or GLES 2 context can be made here";
    ASSERT_EQ(rc, 0);
    const Comparison c = compare(settings, readPng(tmp / "settings.png"));
    expectMatches(c, "settings", 3);
    EXPECT_EQ(c.images.count("settings_bg.png"), 1u);
}

// At scale 0.5 the window for a 720x1280 frame is 360x640, yet the screenshot must still have the
// full frame size and match the render list at that size.
TEST(DesktopPlayer, ScreenshotsKeepTheFrameSizeBehindASmallerWindow) {
    if (assetsRoot().empty()) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    TempDir tmp;
    Capture menu;
    {
        HeadlessGame g(720, 1280, tmp / "headless");
        g.rt().advance(7.5);
        menu = g.capture();
    }
    const int rc = runDesktopWith({"--assets", assetsRoot(), "--data", tmp / "desktop", "--frame", "720x1280",
                                   "--scale", "0.5", "--screenshot", tmp / "menu.png", "--at", "7.5"});
    if (rc == df::desktop::kExitNoDisplay) GTEST_SKIP() << "no display or GLES 2 context can be made here";
    ASSERT_EQ(rc, 0);
    const eng::Image m = readPng(tmp / "menu.png");
    EXPECT_EQ(m.width, 720);
    EXPECT_EQ(m.height, 1280);
    const Comparison cm = compare(menu, m);
    expectMatches(cm, "menu at 720x1280", 3);
    EXPECT_EQ(cm.images.count("Menu_btn_P_1.png"), 1u);
}

// Both players run scripts through one runner: every line the headless player takes, the
// desktop takes too, and the same script leaves the same state behind.
TEST(DesktopPlayer, RunsEveryScriptLineAsTheHeadlessPlayerDoes) {
    if (assetsRoot().empty()) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    TempDir tmp;
    std::ofstream(tmp / "photo.bin", std::ios::binary) << "not a jpeg";
    // The host lines come before start and pin the version, connection and time answers, so the
    // real clock cannot make the two players differ.
    std::ofstream(tmp / "every.txt") << "host getVersion 3\nhost isInternetReachable 0\nhost getTime 1700000500\n"
                                        "host-missing showVServe\nstart\nadvance 7.1\nnative nativeAdd 2 3\n"
                                        "native nativeGetcountLayer 1\nnative nativeFbFriendInfo 1 Ann 900\n"
                                        "native nativeFbFriendData 1 Ann 900 photo.bin 10 4 4 0\n"
                                        "open AboutLayer\nadvance 2\nopen SettingLayer\ndrag 240 500 300 500\n"
                                        "open FacebookLeaderboard\nframes 3\ndown 100 100 1\nmove 120 100 1\n"
                                        "up 120 100 1\ntap 240 400\nback\nbackground\nforeground\nadvance 1\n"
                                        "dump\ntree\n";
    // Returns the last output line that begins with the given event, or an empty string if there
    // is none. Matching at position 0 ignores the name inside other lines.
    const auto lastOf = [](const std::string& out, const char* event) {
        std::istringstream lines(out);
        std::string line, last;
        while (std::getline(lines, line))
            if (line.find(std::string("{\"event\":\"") + event + "\"") == 0) last = line;
        return last;
    };

    std::ostringstream headlessOut, headlessErr;
    std::istringstream none;
    std::vector<std::string> args{"drummelfoss", "--headless",     "--assets", assetsRoot(),
                                  "--data",      tmp / "headless", "--script", tmp / "every.txt"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change after this.
    for (std::string& a : args) argv.push_back(a.data());
    ASSERT_EQ(df::player::runHeadless(int(argv.size()), argv.data(), none, headlessOut, headlessErr), 0)
        << headlessErr.str();

    std::ostringstream desktopOut;
    // The desktop player prints to std::cout, so its buffer is swapped for the run. It is put back
    // before the first check, since desktopOut is a local that std::cout must not keep using.
    std::streambuf* saved = std::cout.rdbuf(desktopOut.rdbuf());
    // The script's advance lines add up to 10.1 seconds, so a screenshot at 20 comes well after
    // them.
    const int rc = runDesktopWith({"--assets", assetsRoot(), "--data", tmp / "desktop", "--script", tmp / "every.txt",
                                   "--screenshot", tmp / "end.png", "--at", "20"});
    std::cout.rdbuf(saved);
    if (rc == df::desktop::kExitNoDisplay) GTEST_SKIP() << "no display or GLES 2 context can be made here";
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(fs::exists(tmp / "end.png"));
    const std::string dump = lastOf(desktopOut.str(), "dump");
    // Checked by itself, because two players that both printed no dump would otherwise compare as
    // equal.
    ASSERT_FALSE(dump.empty()) << desktopOut.str();
    EXPECT_EQ(dump, lastOf(headlessOut.str(), "dump"));
    EXPECT_EQ(lastOf(desktopOut.str(), "tree"), lastOf(headlessOut.str(), "tree"));
}

// SDL copies the event into its queue and returns 1 when it was added; 0 means an event filter
// dropped it.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so motion and button events must fill their own member.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        // Marks the left button as held, as in a real drag.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    return e;
}

SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.state = SDL_PRESSED;
    return e;
}

SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Queues a whole session of input before the player starts, lets it record, and checks the
// recorded script line by line. The replay header, the parser and the texture reload after F5 are
// checked from the same run.
TEST(DesktopPlayer, MouseKeysAndFocusBecomeAReplayableScript) {
    TempDir tmp;
    // SDL counts subsystem starts, so holding the event subsystem here keeps the queued events
    // alive while the player starts SDL itself.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Drops events left over from before, which would otherwise be recorded too.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Window pixels at half scale: (100, 200) is frame pixel (200, 400), design (200, 400).
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    push(mouse(SDL_MOUSEMOTION, 105, 205));
    push(mouse(SDL_MOUSEMOTION, 110, 210));
    push(mouse(SDL_MOUSEBUTTONUP, 110, 210));
    push(key(SDLK_ESCAPE));
    push(key(SDLK_BACKSPACE));
    push(window(SDL_WINDOWEVENT_FOCUS_LOST));
    push(window(SDL_WINDOWEVENT_MINIMIZED));
    push(window(SDL_WINDOWEVENT_RESTORED));
    push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    push(key(SDLK_F5));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued last, so the player handles everything before it and then ends by itself.
    push(quit);

    std::vector<std::string> log;
    eng::setLogSink([&](const std::string& line) { log.push_back(line); });
    const int rc = runDesktopWith(
        {"--assets", assetsRoot(), "--data", tmp / "data", "--scale", "0.5", "--record", tmp / "play.txt"});
    // The sink refers to the local log, so it must be removed before the test can return,
    // including through the skip below.
    eng::setLogSink(nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (rc == df::desktop::kExitNoDisplay) GTEST_SKIP() << "no display or GLES 2 context can be made here";
    ASSERT_EQ(rc, 0);

    std::ifstream in(tmp / "play.txt");
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::istringstream split(all.str());
    // Lines starting with # are not commands. The --clock note is therefore looked for in the full
    // text and not in these lines.
    for (std::string l; std::getline(split, l);)
        if (!l.empty() && l[0] != '#') lines.push_back(l);
    // Moves between two frames collapse into the last; two back keys are two presses; one
    // focus loss with a minimise is one trip to the background.
    const std::vector<std::string> want = {"host getVersion " + std::to_string(df::sdl::DesktopHost::buildVersion()),
                                           "start",
                                           "down 200 400",
                                           "move 220 380",
                                           "up 220 380",
                                           "back",
                                           "back",
                                           "background",
                                           "foreground"};
    EXPECT_EQ(lines, want) << all.str();
    EXPECT_NE(all.str().find("--clock"), std::string::npos) << "the replay needs the wall clock";

    std::istringstream again(all.str());
    const df::player::ScriptResult parsed = df::player::parseScript(again);
    EXPECT_FALSE(parsed.error) << parsed.error->text();
    EXPECT_EQ(parsed.commands.size(), want.size());

    bool reloaded = false;
    for (const std::string& l : log) {
        unsigned n = 0;
        // A result of 1 means the text up to the number matched; other log lines give 0 or less
        // and are passed over.
        if (std::sscanf(l.c_str(), "desktop: GL context re-created, %u textures uploaded again", &n) == 1)
            reloaded = n > 0;
    }
    EXPECT_TRUE(reloaded) << "F5 must re-create the context and upload the live textures again";
}

TEST(DesktopPlayer, WithoutAnyVideoDriverItExitsWithItsOwnStatus) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv(), which may invalidate the pointer from getenv(). The pointer itself
    // is still used below, but only to tell unset from set.
    const std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    TempDir tmp;
    const int rc = runDesktopWith({"--data", tmp / "data", "--screenshot", tmp / "x.png", "--at", "1"});
    // Put back before the checks, and removed if it was not set before, so later tests in this
    // process see the driver they started with.
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(rc, df::desktop::kExitNoDisplay);
    EXPECT_FALSE(fs::exists(tmp / "x.png"));
}

}  // namespace
