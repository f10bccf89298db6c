// The desktop game under SDL's offscreen driver, through the whole game and the GLES 2
// renderer. Times are the main thread's CPU time per frame (update and render submission);
// the GPU (llvmpipe's worker threads) finishes each frame outside them.
//
// - BM_BootToResult/W/H: the boot, the menu, Play, a busy round (a chain every second, then
//   time-up, the sweep and the fireworks), the result screen, Menu, and Play once more. Per
//   screen switch: the worst frame and the 99th percentile of the second that follows it;
//   per screen: live texture bytes and resident memory; per touch end: heap allocations
//   and CPU; per steady board frame: heap allocations, touch handling included; and every
//   board frame beside the floor, a bare GLES 2 loop drawing the same quads into the same
//   target right after it, while the frame's textures are alive.
// - BM_RendererBoardFrame: one mid-round frame drawn again and again, the renderer against
//   the floor, into the same target, the round paused there so its textures live.
// - BM_DesktopIdleBoard: an untouched board; allocations of steady frames and of ticks.
// - BM_StartToFirstFrame/W/H and BM_PeakMemoryRound/W/H: whole processes, the player
//   against a bare SDL + GLES 2 window (df_bare_window), in turn.
//
// DF_BENCH_SLOW_FRAMES=1 lists frames over 1.5 ms of CPU or wall time; DF_BENCH_PACED=1
// holds the frames of BM_BootToResult to 60 a second, as a player waiting for its swap (the
// texture storage thread works in those waits); DF_BENCH_STORAGE_HERE=1 makes every texture's
// storage on the main thread, as without a shared context.
//
// Each benchmark's setup runs once: the game session lives from one run of a benchmark to
// the next and is only replaced when a benchmark needs another.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "alloc_counter.h"
#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "df_gles2/gles2_renderer.h"
#include "df_gles2/quad_program.h"
#include "df_sdl/desktop_host.h"
#include "df_sdl/gl_window.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/touch_dispatcher.h"
#include "model/tile_kinds.h"
#include "session/my_singleton.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double cpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double wallMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double mean(const std::vector<double>& v) {
    double t = 0;
    for (double x : v) t += x;
    return v.empty() ? 0.0 : t / double(v.size());
}

double residentMiB() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

constexpr double kMiB = 1024.0 * 1024.0;

// The floor: the frame's quads sorted by texture, one upload, one draw per texture, no
// state tracking, clipping or blend changes.
class RawLoop {
public:
    struct Frame {
        std::vector<eng::RenderVertex> vertices;
        std::vector<std::pair<GLuint, uint32_t>> groups;  // GL texture, quads
    };

    explicit RawLoop(const df::gles2::Gl& gl) : gl_(gl) {
        program_ = df::gles2::buildQuadProgram(gl_);
        proj_ = gl_.GetUniformLocation(program_, "u_proj");
        const std::vector<GLushort> idx = df::gles2::quadIndices(16384);
        gl_.GenBuffers(1, &ibo_);
        gl_.GenBuffers(1, &vbo_);
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    }
    ~RawLoop() {
        gl_.DeleteBuffers(1, &vbo_);
        gl_.DeleteBuffers(1, &ibo_);
        gl_.DeleteProgram(program_);
    }

    static void record(const eng::RenderList& list, const df::gles2::Gles2Renderer& r, Frame& f) {
        f.vertices.clear();
        f.groups.clear();
        std::map<GLuint, std::vector<const eng::RenderQuad*>> byTexture;
        for (const eng::RenderQuad& q : list.quads()) {
            const GLuint name = r.textureName(q.texture);
            if (q.texture == 0 || name) byTexture[name].push_back(&q);
        }
        for (auto& [name, quads] : byTexture) {
            for (const eng::RenderQuad* q : quads) f.vertices.insert(f.vertices.end(), q->v, q->v + 4);
            f.groups.push_back({name, uint32_t(quads.size())});
        }
    }

    // Into `fbo`, at the viewport the game's frames use, in design points `win`.
    void draw(const Frame& f, GLuint fbo, int w, int h, eng::Size win) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl_.Viewport(0, 0, w, h);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        gl_.UseProgram(program_);
        gl_.Uniform4f(proj_, 2.0f / win.width, 2.0f / win.height, -1, -1);
        gl_.Enable(GL_BLEND);
        gl_.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.vertices.size() * sizeof(eng::RenderVertex)), f.vertices.data(),
                       GL_STREAM_DRAW);
        using df::gles2::kQuadColor, df::gles2::kQuadPosition, df::gles2::kQuadTexCoord;
        gl_.EnableVertexAttribArray(kQuadPosition);
        gl_.EnableVertexAttribArray(kQuadTexCoord);
        gl_.EnableVertexAttribArray(kQuadColor);
        gl_.VertexAttribPointer(kQuadPosition, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(0));
        gl_.VertexAttribPointer(kQuadTexCoord, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(8));
        gl_.VertexAttribPointer(kQuadColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20, reinterpret_cast<const void*>(16));
        uint32_t first = 0;
        for (const auto& [name, count] : f.groups) {
            gl_.BindTexture(GL_TEXTURE_2D, name);
            gl_.DrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(first) * 12));
            first += count;
        }
    }

private:
    const df::gles2::Gl& gl_;
    GLuint program_ = 0, vbo_ = 0, ibo_ = 0;
    GLint proj_ = -1;
};

// The renderer the game draws with, counting the bytes of every texture the GPU holds and
// the heap allocations made inside the renderer and the GL driver (llvmpipe compiles a
// shader variant the first time a state is drawn), apart from the engine's and the game's.
class CountingRenderer : public eng::Renderer {
public:
    explicit CountingRenderer(df::gles2::Gles2Renderer& r) : r_(r) {}
    void uploadTexture(uint32_t id, const eng::Image& image) override {
        const Driver d(*this);
        hold(id, size_t(image.width) * size_t(image.height) * 4);
        uploaded_ += size_t(image.width) * size_t(image.height) * 4;
        r_.uploadTexture(id, image);
    }
    void allocateTexture(uint32_t id, int w, int h) override {
        const Driver d(*this);
        hold(id, size_t(w) * size_t(h) * 4);
        r_.allocateTexture(id, w, h);
    }
    bool textureReady(uint32_t id) override {
        const Driver d(*this);
        return r_.textureReady(id);
    }
    void uploadTextureRegion(uint32_t id, int x, int y, int w, int h, const uint8_t* rows) override {
        const Driver d(*this);
        uploaded_ += size_t(w) * size_t(h) * 4;
        r_.uploadTextureRegion(id, x, y, w, h, rows);
    }
    void destroyTexture(uint32_t id) override {
        const Driver d(*this);
        if (auto it = bytes_.find(id); it != bytes_.end()) {
            live_ -= it->second;
            bytes_.erase(it);
        }
        r_.destroyTexture(id);
    }
    void drawFrame(const eng::RenderList& list, eng::Size win, eng::Size frame) override {
        const Driver d(*this);
        r_.drawFrame(list, win, frame);
    }
    size_t liveBytes() const { return live_; }
    size_t uploadedBytes() const { return uploaded_; }
    // Heap allocations made so far inside the renderer and the driver.
    size_t driverAllocations() const { return driverAllocs_; }

private:
    struct Driver {
        explicit Driver(CountingRenderer& c) : c_(c), a0_(df::bench::allocations()) {}
        ~Driver() { c_.driverAllocs_ += df::bench::allocations() - a0_; }
        CountingRenderer& c_;
        size_t a0_;
    };
    void hold(uint32_t id, size_t bytes) {
        // try_emplace: an upload under a known id (a label's new score) makes no node.
        auto [it, fresh] = bytes_.try_emplace(id, bytes);
        if (!fresh) {
            live_ -= it->second;
            it->second = bytes;
        }
        live_ += bytes;
    }
    df::gles2::Gles2Renderer& r_;
    std::unordered_map<uint32_t, size_t> bytes_;
    size_t live_ = 0, uploaded_ = 0, driverAllocs_ = 0;
};

// The game on a hidden window, drawing every fixed step into a frame-sized texture.
class DesktopGame {
public:
    DesktopGame(int w, int h) : w_(w), h_(h) {}
    // As the desktop player starts: the engine context and the game's look ahead, then the window.
    bool open(std::string& err) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        renderer_ = std::make_unique<df::gles2::Gles2Renderer>(window_.gl());
        counting_ = std::make_unique<CountingRenderer>(*renderer_);
        std::string t = (fs::temp_directory_path() / "df-bench-XXXXXX").string();
        data_ = mkdtemp(t.data()) ? t : "/tmp";
        eng::ContextDesc desc;
        desc.clock = [] { return 1700000000.0 + eng::Director::get()->gameTime(); };
        desc.renderer = counting_.get();
        desc.host = &host_;
        desc.resourceRoot = DF_BENCH_ASSETS;
        desc.dataDirectory = data_;
        // Lines would be formatted (and allocate) inside the timed frames.
        desc.log = [](const std::string&) {};
        context_ = eng::createContext(desc);
        shellLookAhead(w_, h_);
        if (!window_.create("bench", w_, h_, true, &err)) return false;
        if (!renderer_->contextCreated(&err)) return false;
        renderer_->setOffscreen(true);
        if (!std::getenv("DF_BENCH_STORAGE_HERE") && window_.makeSharedContext(nullptr))
            renderer_->setSharedContext(window_.sharedContext());
        drawing_ = true;
        return true;
    }
    // The first surface: the game launches (the first frame comes with the next step).
    void launch() { shellSurfaceCreated(w_, h_); }
    ~DesktopGame() {
        if (!context_) return;
        shellShutdown();
        eng::destroyContext(context_);
        if (drawing_) renderer_->releaseContextObjects();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    void finish() { window_.gl().Finish(); }
    df::gles2::Gles2Renderer& renderer() { return *renderer_; }
    const CountingRenderer& textures() const { return *counting_; }
    const df::gles2::Gl& gl() const { return window_.gl(); }
    int width() const { return w_; }
    int height() const { return h_; }
    // The frame buffer the renderer draws its frames into.
    GLuint target() const {
        GLint bound = 0;
        window_.gl().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return GLuint(bound);
    }

private:
    int w_, h_;
    df::sdl::GlWindow window_;
    std::unique_ptr<df::gles2::Gles2Renderer> renderer_;
    std::unique_ptr<CountingRenderer> counting_;
    df::sdl::DesktopHost host_;
    eng::Context* context_ = nullptr;
    bool drawing_ = false;  // the window and the renderer's GL objects are made
    std::string data_;
};

// One session at a time, kept while benchmarks that share its key run.
struct Session {
    std::string key;
    std::unique_ptr<DesktopGame> game;
    std::string error;
    std::function<void()> release;  // before the game goes (GL objects of the benchmark)
};

Session& session() {
    static Session s;
    return s;
}

// The session under `key`, made by `make` the first time; null with `state` skipped when
// there is no GLES 2 context.
DesktopGame* sessionFor(const std::string& key, int w, int h, benchmark::State& state,
                        const std::function<bool(DesktopGame&, std::string&)>& make) {
    Session& s = session();
    if (s.key != key) {
        if (s.release) s.release();
        s.release = nullptr;
        s.game.reset();
        s.key = key;
        s.error.clear();
        auto g = std::make_unique<DesktopGame>(w, h);
        std::string err;
        if (!g->open(err)) {
            s.error = "no GLES 2 context: " + err;
        } else if (!make(*g, err)) {
            s.error = err;
        } else {
            s.game = std::move(g);
        }
    }
    if (!s.game) {
        state.SkipWithError(s.error.c_str());
        return nullptr;
    }
    return s.game.get();
}

// As a host sends a touch; the lists are the host's, kept from one touch to the next so
// that what is counted is the engine's and the game's handling.
void touch(int phase, eng::Vec2 design) {
    eng::Director* d = eng::Director::get();
    static std::vector<int> ids{0};
    static std::vector<eng::Vec2> px{eng::Vec2()};
    px[0] = d->convertDesignToView(design);
    if (phase == 0) d->touchDispatcher().touchesBegan(ids, px);
    if (phase == 1) d->touchDispatcher().touchesMoved(ids, px);
    if (phase == 2) d->touchDispatcher().touchesEnded(ids, px);
}

// Three plain tiles of one colour in a row or column of the settled board, if any.
std::vector<eng::Vec2> findChain(std::mt19937& rng) {
    struct Cell {
        int colour;
        eng::Vec2 at;
    };
    std::vector<std::pair<const Box*, eng::Rect>> boxes;
    for (const eng::RenderQuad& q : eng::Director::get()->renderList().quads())
        if (auto* b = dynamic_cast<const Box*>(q.node); b && b->kind() && b->kind()->look == TileKind::Look::Plain)
            boxes.push_back({b, q.world});
    if (boxes.size() < 3) return {};
    float minX = 1e9f, minY = 1e9f;
    for (auto& [b, r] : boxes) {
        minX = std::min(minX, r.midX());
        minY = std::min(minY, r.midY());
    }
    const float pw = boxes[0].second.size.width, ph = boxes[0].second.size.height;
    std::map<std::pair<int, int>, Cell> grid;
    for (auto& [b, r] : boxes) {
        const float cx = (r.midX() - minX) / pw, cy = (r.midY() - minY) / ph;
        const int col = int(std::lround(cx)), row = int(std::lround(cy));
        if (std::abs(cx - float(col)) * pw > 1.5f || std::abs(cy - float(row)) * ph > 1.5f) continue;  // still falling
        grid[{col, row}] = {b->kind()->colourId, {r.midX(), r.midY()}};
    }
    // Paths of three neighbours of one colour, each step along a row or a column.
    std::vector<std::vector<eng::Vec2>> chains;
    const std::pair<int, int> steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& [cell, c] : grid) {
        for (auto [dx1, dy1] : steps) {
            auto a = grid.find({cell.first + dx1, cell.second + dy1});
            if (a == grid.end() || a->second.colour != c.colour) continue;
            for (auto [dx2, dy2] : steps) {
                if (dx2 == -dx1 && dy2 == -dy1) continue;
                auto b = grid.find({a->first.first + dx2, a->first.second + dy2});
                if (b != grid.end() && b->second.colour == c.colour)
                    chains.push_back({c.at, a->second.at, b->second.at});
            }
        }
    }
    if (chains.empty()) return {};
    return chains[rng() % chains.size()];
}

// The centre of the quad that shows `image`, if one does.
bool findQuad(const char* image, eng::Vec2& at) {
    for (const eng::RenderQuad& q : eng::Director::get()->renderList().quads()) {
        if (q.node && q.node->imageName() == image) {
            at = {q.world.midX(), q.world.midY()};
            return true;
        }
    }
    return false;
}

// What the root layer shows, for telling screen switches apart.
std::string screenOf() {
    GameScene* root = GameScene::sharedScene();
    if (!root) return "none";
    bool menu = false, board = false, result = false, splash = false, logo = false;
    for (const eng::Node* n : root->getChildren()) {
        const std::string type = n->typeName();
        menu |= type == "MenuLayer";
        board |= type == "InGameMainLayer";
        result |= type == "GameOverLayer";
        splash |= n->imageName() == "splash.png";
        logo |= n->imageName() == "logo.png";
    }
    if (result) return "result";
    if (board) return "board";
    if (menu) return "menu";
    if (splash) return "splash";
    if (logo) return "logo";
    return "boot";
}

constexpr int kPlayFrame = 450;            // 7.5 s: the menu is up
constexpr int kFirstChainFrame = 750;      // 12.5 s: "go" has gone
constexpr int kBoardEnds = 72 * 60;        // the sixtieth tick
constexpr int kResultFrame = 88 * 60;      // fireworks over, the result screen up
constexpr int kSecondMenuFrame = 89 * 60;  // Menu pressed on the result screen
constexpr int kSecondPlayFrame = 90 * 60;  // Play pressed again
constexpr int kLastFrame = 94 * 60;

struct SwitchFigures {
    std::string screen;
    std::vector<double> cpuUs;               // the switching frame and the second after it
    std::vector<double> wallUs;              // the same frames' wall time, waits included
    double textureMiB = 0, residentMiB = 0;  // at the end of the screen
};

struct RoundFigures {
    double firstFrameUs = 0, launchUs = 0;  // the first frame, and the launch within it
    std::vector<SwitchFigures> switches;
    std::vector<double> boardUs, floorUs;  // board frames in play, and the floor beside each
    std::vector<double> touchEndAllocs, touchEndUs;
    std::vector<double> steadyAllocs, tickAllocs;
    std::vector<double> steadyOwnAllocs;  // the engine's and the game's: without the renderer and driver
    std::vector<double> drawCalls;
    double uploadedMiB = 0, peakTextureMiB = 0;
    int chains = 0;
    eng::RenderList boardFrame;
};

// Plays the boot to the result and on to a second round, measuring as it goes; stops at
// `stopAt` (the boot-to-result run goes on to kLastFrame) and keeps the frame at
// `captureAt` when it is reached.
class RoundPlayer {
public:
    enum class Mode {
        Measure,  // frames drawn and timed, the floor beside every third board frame
        Setup,    // frames stepped but not drawn (textures still upload): only to get somewhere
    };
    RoundPlayer(DesktopGame& g, RoundFigures& f, Mode mode) : g_(g), f_(f), mode_(mode) {
        if (mode_ == Mode::Measure) raw_ = std::make_unique<RawLoop>(g.gl());
    }

    bool run(int stopAt, int captureAt, std::string& err) {
        eng::Director* d = eng::Director::get();
        std::mt19937 rng(7);
        std::vector<eng::Vec2> chain;
        size_t chainStep = 0;
        while (frame_ < stopAt) {
            const int frame = ++frame_;
            // A chain every second of the round (the benchmark's own search, not counted).
            if (frame >= kFirstChainFrame && frame < kBoardEnds && frame % 60 == 0 && chain.empty()) {
                chain = findChain(rng);
                chainStep = 0;
                if (!chain.empty()) ++f_.chains;
            }
            size_t a0 = df::bench::allocations();
            const size_t d0 = g_.textures().driverAllocations();
            double t0 = cpuMicros();
            const double w0 = wallMicros();
            bool touchEnd = false;
            if (frame == 1) {
                g_.launch();
                f_.launchUs = cpuMicros() - t0;
            }
            if (frame == kPlayFrame || frame == kSecondPlayFrame) {
                if (!press("Menu_btn_P_1.png", err)) return false;
            } else if (frame == kSecondMenuFrame) {
                if (!press("gameO_btn_menu_1.png", err)) return false;
            } else if (pressing_) {
                // Up one frame after the down, as a finger does.
                touch(2, pressedAt_);
                pressing_ = false;
            }
            // The chain: down, two moves a frame apart, up.
            if (!chain.empty()) {
                if (chainStep == 0) {
                    touch(0, chain[0]);
                } else if (chainStep < chain.size()) {
                    touch(1, chain[chainStep]);
                } else {
                    const size_t ta = df::bench::allocations();
                    const double tt = cpuMicros();
                    touch(2, chain.back());
                    // Both read before either list grows: its growth is the benchmark's own.
                    const double us = cpuMicros() - tt;
                    const size_t allocs = df::bench::allocations() - ta;
                    f_.touchEndUs.push_back(us);
                    f_.touchEndAllocs.push_back(double(allocs));
                    touchEnd = true;
                }
                if (++chainStep > chain.size()) chain.clear();
            }
            const InGameMainLayer* board = InGameMainLayer::sharedScene();
            const int second = board ? board->round().elapsedSeconds : -1;
            eng::frame(d->getAnimationInterval(), mode_ == Mode::Setup ? eng::FrameDraw::Later : eng::FrameDraw::Now);
            const double us = cpuMicros() - t0;
            const double wallUs = wallMicros() - w0;
            const size_t allocs = df::bench::allocations() - a0;
            const size_t driver = g_.textures().driverAllocations() - d0;
            // Between frames, where the player waits for its swap, texture storage may be made.
            g_.renderer().frameDone();
            if (mode_ == Mode::Measure) g_.finish();
            // As a player held to 60 frames a second by its swap: the rest of the interval is idle.
            if (paced_) {
                const double restUs = 1e6 / 60 - (wallMicros() - w0);
                if (restUs > 0) usleep(useconds_t(restUs));
            }
            if (frame == 1) f_.firstFrameUs = us;
            if (std::getenv("DF_BENCH_SLOW_FRAMES") && (us > 1500 || wallUs > 1500))
                std::fprintf(stderr, "slow frame %d (%s): %.2f ms, wall %.2f ms, %zu allocations\n", frame,
                             screenOf().c_str(), us / 1000, wallUs / 1000, allocs);
            const double textures = double(g_.textures().liveBytes()) / kMiB;
            f_.peakTextureMiB = std::max(f_.peakTextureMiB, textures);

            const std::string screen = screenOf();
            if (f_.switches.empty() || screen != f_.switches.back().screen) {
                f_.switches.push_back({screen, {}, {}});
                switchFrame_ = frame;
            }
            SwitchFigures& sw = f_.switches.back();
            if (frame - switchFrame_ < 60) {
                sw.cpuUs.push_back(us);
                sw.wallUs.push_back(wallUs);
            }
            sw.textureMiB = textures;
            sw.residentMiB = residentMiB();

            const bool inPlay = frame >= kFirstChainFrame && frame < kBoardEnds;
            if (inPlay) {
                f_.boardUs.push_back(us);
                f_.drawCalls.push_back(double(g_.renderer().stats().drawCalls));
                const bool tick = board && board->round().elapsedSeconds != second;
                if (!touchEnd) {
                    (tick ? f_.tickAllocs : f_.steadyAllocs).push_back(double(allocs));
                    if (!tick) f_.steadyOwnAllocs.push_back(double(allocs - driver));
                }
                if (raw_ && frame % 3 == 0) {
                    RawLoop::record(d->renderList(), g_.renderer(), floorFrame_);
                    const GLuint fbo = g_.target();
                    const double r0 = cpuMicros();
                    raw_->draw(floorFrame_, fbo, g_.width(), g_.height(), d->getWinSize());
                    f_.floorUs.push_back(cpuMicros() - r0);
                    g_.finish();
                }
            }
            if (frame == captureAt) f_.boardFrame = d->renderList();
        }
        f_.uploadedMiB = double(g_.textures().uploadedBytes()) / kMiB;
        return true;
    }

private:
    bool press(const char* image, std::string& err) {
        if (!findQuad(image, pressedAt_)) {
            err = std::string("no button ") + image + " on screen";
            return false;
        }
        touch(0, pressedAt_);
        pressing_ = true;
        return true;
    }

    DesktopGame& g_;
    RoundFigures& f_;
    Mode mode_;
    std::unique_ptr<RawLoop> raw_;
    RawLoop::Frame floorFrame_;
    int frame_ = 0;
    int switchFrame_ = 0;
    bool paced_ = std::getenv("DF_BENCH_PACED") != nullptr;
    bool pressing_ = false;
    eng::Vec2 pressedAt_;
};

void reportRound(benchmark::State& state, const RoundFigures& f) {
    state.counters["first_frame_ms"] = f.firstFrameUs / 1000;
    state.counters["first_frame_launch_ms"] = f.launchUs / 1000;
    std::map<std::string, int> seen;
    for (const SwitchFigures& s : f.switches) {
        const int n = ++seen[s.screen];
        const std::string name = s.screen + (n > 1 ? std::to_string(n) : "");
        state.counters["switch_" + name + "_worst_ms"] = percentile(s.cpuUs, 1.0) / 1000;
        state.counters["switch_" + name + "_p99_ms"] = percentile(s.cpuUs, 0.99) / 1000;
        state.counters["texture_MiB_" + name] = s.textureMiB;
        state.counters["rss_MiB_" + name] = s.residentMiB;
    }
    // The second after each switch but the first frame's, together.
    std::vector<double> later, laterWall;
    for (const SwitchFigures& s : f.switches)
        for (size_t i = 0; i < s.cpuUs.size(); ++i)
            if (&s != &f.switches.front() || i > 0) {
                later.push_back(s.cpuUs[i]);
                laterWall.push_back(s.wallUs[i]);
            }
    state.counters["switches_later_frames_worst_ms"] = percentile(later, 1.0) / 1000;
    state.counters["switches_later_frames_worst_wall_ms"] = percentile(laterWall, 1.0) / 1000;
    state.counters["texture_MiB_peak"] = f.peakTextureMiB;
    state.counters["texture_MiB_uploaded"] = f.uploadedMiB;
    state.counters["board_frame_median_us"] = percentile(f.boardUs, 0.5);
    state.counters["board_frame_p99_us"] = percentile(f.boardUs, 0.99);
    state.counters["board_frame_max_us"] = percentile(f.boardUs, 1.0);
    if (!f.floorUs.empty()) {
        const double fm = percentile(f.floorUs, 0.5), f99 = percentile(f.floorUs, 0.99);
        state.counters["floor_median_us"] = fm;
        state.counters["floor_p99_us"] = f99;
        state.counters["ratio_median"] = fm > 0 ? percentile(f.boardUs, 0.5) / fm : 0;
        state.counters["ratio_p99"] = f99 > 0 ? percentile(f.boardUs, 0.99) / f99 : 0;
    }
    state.counters["board_draw_calls_median"] = percentile(f.drawCalls, 0.5);
    state.counters["board_draw_calls_max"] = percentile(f.drawCalls, 1.0);
    state.counters["touch_end_allocs_median"] = percentile(f.touchEndAllocs, 0.5);
    state.counters["touch_end_allocs_max"] = percentile(f.touchEndAllocs, 1.0);
    state.counters["touch_end_us_median"] = percentile(f.touchEndUs, 0.5);
    state.counters["touch_end_us_max"] = percentile(f.touchEndUs, 1.0);
    state.counters["steady_allocs_per_frame_mean"] = mean(f.steadyAllocs);
    state.counters["steady_allocs_per_frame_max"] = percentile(f.steadyAllocs, 1.0);
    state.counters["steady_engine_game_allocs_per_frame_mean"] = mean(f.steadyOwnAllocs);
    state.counters["steady_engine_game_allocs_per_frame_max"] = percentile(f.steadyOwnAllocs, 1.0);
    state.counters["tick_allocs_per_frame_mean"] = mean(f.tickAllocs);
    state.counters["chains"] = f.chains;
}

void BM_BootToResult(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        // Always a fresh game: the boot is what is measured.
        session().key.clear();
        RoundFigures f;
        DesktopGame* g = sessionFor("boot-to-result", w, h, state, [&](DesktopGame& game, std::string& err) {
            RoundPlayer p(game, f, RoundPlayer::Mode::Measure);
            return p.run(kLastFrame, 0, err);
        });
        if (!g) return;
        reportRound(state, f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BootToResult)->Args({480, 800})->Args({1080, 1920})->Iterations(1)->Unit(benchmark::kMillisecond);

// One mid-round board frame, drawn again and again: the renderer's submission alone,
// against the floor into the same frame buffer, the round held at that frame.
void BM_RendererBoardFrame(benchmark::State& state) {
    static RoundFigures f;
    static std::unique_ptr<RawLoop> loop;
    static RawLoop::Frame floor;
    DesktopGame* g = sessionFor("board@40s", 480, 800, state, [&](DesktopGame& game, std::string& err) {
        f = RoundFigures{};
        RoundPlayer p(game, f, RoundPlayer::Mode::Setup);
        if (!p.run(40 * 60, 40 * 60, err)) return false;
        loop = std::make_unique<RawLoop>(game.gl());
        RawLoop::record(f.boardFrame, game.renderer(), floor);
        session().release = [] { loop.reset(); };
        return true;
    });
    if (!g) return;
    const bool raw = state.range(0) == 1;
    const eng::Size win = eng::Director::get()->getWinSize();
    const eng::Size px{float(g->width()), float(g->height())};
    g->renderer().drawFrame(f.boardFrame, win, px);
    const GLuint fbo = g->target();
    size_t allocs = 0, n = 0;
    for (auto _ : state) {
        const size_t a0 = df::bench::allocations();
        const double t0 = cpuMicros();
        if (raw)
            loop->draw(floor, fbo, g->width(), g->height(), win);
        else
            g->renderer().drawFrame(f.boardFrame, win, px);
        state.SetIterationTime((cpuMicros() - t0) / 1e6);
        allocs += df::bench::allocations() - a0;
        ++n;
        g->finish();
    }
    state.counters["quads"] = double(f.boardFrame.quads().size());
    state.counters["draw_calls"] = raw ? double(floor.groups.size()) : double(g->renderer().stats().drawCalls);
    state.counters["allocs_per_frame"] = n ? double(allocs) / double(n) : 0;
    state.SetLabel(raw ? "bare GLES 2 loop" : "Gles2Renderer");
}
BENCHMARK(BM_RendererBoardFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Seconds of an untouched board once "go" has gone: the clock ticks, the tiles sit still.
void BM_DesktopIdleBoard(benchmark::State& state) {
    constexpr int kIdleFrames = 6 * 60;
    for (auto _ : state) {
        state.PauseTiming();
        session().key.clear();
        RoundFigures f;
        DesktopGame* g = sessionFor("idle", 480, 800, state, [&](DesktopGame& game, std::string& err) {
            RoundPlayer p(game, f, RoundPlayer::Mode::Setup);
            return p.run(kFirstChainFrame, 0, err);
        });
        if (!g) return;
        const InGameMainLayer* board = InGameMainLayer::sharedScene();
        if (!board) {
            state.SkipWithError("no board on screen");
            return;
        }
        eng::Director* d = eng::Director::get();
        std::vector<double> steady, steadyOwn, ticks, drawCalls, frameUs;
        for (int i = 0; i < kIdleFrames; ++i) {
            const int second = board->round().elapsedSeconds;
            const size_t a0 = df::bench::allocations();
            const size_t d0 = g->textures().driverAllocations();
            const double t0 = cpuMicros();
            eng::frame(d->getAnimationInterval());
            const double t1 = cpuMicros();
            const size_t a1 = df::bench::allocations();
            const size_t driver = g->textures().driverAllocations() - d0;
            g->finish();
            (board->round().elapsedSeconds != second ? ticks : steady).push_back(double(a1 - a0));
            if (board->round().elapsedSeconds == second) steadyOwn.push_back(double(a1 - a0 - driver));
            drawCalls.push_back(double(g->renderer().stats().drawCalls));
            frameUs.push_back(t1 - t0);
        }
        state.counters["steady_frames"] = double(steady.size());
        state.counters["steady_allocs_per_frame_mean"] = mean(steady);
        state.counters["steady_allocs_per_frame_max"] = percentile(steady, 1.0);
        state.counters["steady_engine_game_allocs_per_frame_max"] = percentile(steadyOwn, 1.0);
        state.counters["tick_frames"] = double(ticks.size());
        state.counters["tick_allocs_per_frame_mean"] = mean(ticks);
        state.counters["draw_calls_median"] = percentile(drawCalls, 0.5);
        state.counters["draw_calls_max"] = percentile(drawCalls, 1.0);
        state.counters["frame_median_us"] = percentile(frameUs, 0.5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DesktopIdleBoard)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- whole processes ---------------------------------------------------------------------

struct ProcessRun {
    double firstLineMs = -1;  // from the spawn to the first line that contains `marker`
    double markedCpuMs = -1;  // what that line gives after "cpu ", if it does
    double exitMs = 0;
    double peakMiB = 0;
    int status = -1;
};

// Runs argv through df_peak_memory with its output into a pipe, noting when a line with
// `marker` comes.
ProcessRun runProcess(std::vector<std::string> args, const char* marker) {
    ProcessRun r;
    args.insert(args.begin(), DF_PEAK_MEMORY_EXE);
    int fds[2];
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double t0 = wallMicros();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return r;
    }
    std::string line;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                line += buf[i];
                continue;
            }
            if (r.firstLineMs < 0 && line.find(marker) != std::string::npos) {
                r.firstLineMs = (wallMicros() - t0) / 1000;
                if (const size_t at = line.find("cpu "); at != std::string::npos)
                    r.markedCpuMs = std::atof(line.c_str() + at + 4);
            }
            long kib = 0;
            int status = 0;
            if (std::sscanf(line.c_str(), "peak_kib %ld status %d", &kib, &status) == 2) {
                r.peakMiB = double(kib) / 1024.0;
                r.status = status;
            }
            line.clear();
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitMs = (wallMicros() - t0) / 1000;
    return r;
}

std::string frameArg(benchmark::State& state) {
    return std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
}

struct Scratch {
    Scratch() {
        std::string t = (fs::temp_directory_path() / "df-bench-proc-XXXXXX").string();
        path = mkdtemp(t.data()) ? t : "/tmp";
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

// From the spawn to the first frame drawn and finished on the GPU, the game started as
// the desktop player starts it against a bare window drawing a frame-sized picture; in
// turn, nine pairs after a warm-up, medians and the median of the pairs' ratios. The
// desktop player itself, to its first screenshot written, beside the bare window's.
void BM_StartToFirstFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string frame = frameArg(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> game, bare, ratio, player, written, gameCpu, bareCpu;
        for (int i = 0; i < 10; ++i) {
            Scratch s;
            const ProcessRun g =
                runProcess({DF_FIRST_FRAME_EXE, frame, DF_BENCH_ASSETS, s.path}, "game: first frame drawn");
            const ProcessRun b =
                runProcess({DF_BARE_WINDOW_EXE, frame, s.path + "/bare.png"}, "bare: first frame drawn");
            const ProcessRun p = runProcess({DF_PLAYER_EXE, "--frame", frame, "--assets", DF_BENCH_ASSETS, "--data",
                                             s.path + "/data", "--screenshot", s.path + "/game.png", "--at", "0"},
                                            "desktop: screenshot");
            const ProcessRun bw = runProcess({DF_BARE_WINDOW_EXE, frame, s.path + "/bare.png"}, "bare: frame");
            if (g.firstLineMs < 0 || b.firstLineMs < 0 || p.firstLineMs < 0 || bw.firstLineMs < 0) {
                state.SkipWithError("a process drew no first frame");
                return;
            }
            if (i == 0) continue;  // warm-up: the file cache
            game.push_back(g.firstLineMs);
            gameCpu.push_back(g.markedCpuMs);
            bareCpu.push_back(b.markedCpuMs);
            bare.push_back(b.firstLineMs);
            ratio.push_back(g.firstLineMs / b.firstLineMs);
            player.push_back(p.firstLineMs);
            written.push_back(bw.firstLineMs);
        }
        state.counters["game_first_frame_ms"] = percentile(game, 0.5);
        state.counters["bare_first_frame_ms"] = percentile(bare, 0.5);
        state.counters["ratio_median"] = percentile(ratio, 0.5);
        state.counters["game_first_frame_cpu_ms"] = percentile(gameCpu, 0.5);
        state.counters["bare_first_frame_cpu_ms"] = percentile(bareCpu, 0.5);
        state.counters["player_screenshot_ms"] = percentile(player, 0.5);
        state.counters["bare_screenshot_ms"] = percentile(written, 0.5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Args({480, 800})->Args({1080, 1920})->Iterations(1)->Unit(benchmark::kMillisecond);

// The peak resident memory of a whole round (boot, menu, a round with a chain, the result
// screen), against a bare window held up for a second.
void BM_PeakMemoryRound(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string frame = frameArg(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> game, bare;
        for (int i = 0; i < 3; ++i) {
            Scratch s;
            const ProcessRun g =
                runProcess({DF_PLAYER_EXE, "--frame", frame, "--assets", DF_BENCH_ASSETS, "--data", s.path + "/data",
                            "--script", DF_SCREENSHOT_SCRIPT, "--screenshot", s.path + "/game.png", "--at", "86"},
                           "desktop: screenshot");
            const ProcessRun b = runProcess({DF_BARE_WINDOW_EXE, frame, s.path + "/bare.png", "1"}, "bare: frame");
            if (g.firstLineMs < 0 || b.firstLineMs < 0) {
                state.SkipWithError("a process wrote no frame");
                return;
            }
            game.push_back(g.peakMiB);
            bare.push_back(b.peakMiB);
        }
        const double gm = percentile(game, 0.5), bm = percentile(bare, 0.5);
        state.counters["game_peak_MiB"] = gm;
        state.counters["bare_peak_MiB"] = bm;
        state.counters["ratio"] = bm > 0 ? gm / bm : 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PeakMemoryRound)->Args({480, 800})->Args({1080, 1920})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Sessions end before the window system and GL go at exit.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    Session& s = session();
    if (s.release) s.release();
    s.release = nullptr;
    s.game.reset();
    benchmark::Shutdown();
    return 0;
}
