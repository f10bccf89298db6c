// The desktop frame cost: a scripted busy round (a chain every second, then time-up, the
// sweep and the fireworks) through the whole game and the GLES 2 renderer, on SDL's
// offscreen driver; and, as the floor, a bare GLES 2 loop that draws each frame's quads in
// one draw call per texture. Times are the main thread's CPU time per frame for update and
// render submission; the GPU (llvmpipe's worker threads) finishes each frame outside them.
// Also an idle board (a round in play, no input): heap allocations of whole frames, those
// between the clock's ticks apart from the ticks themselves.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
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
#include "eng/log.h"
#include "eng/node.h"
#include "eng/touch_dispatcher.h"
#include "shell/entry.h"
#include "shell/my_singleton.h"

namespace {

double cpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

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

    static Frame record(const eng::RenderList& list, const df::gles2::Gles2Renderer& r) {
        Frame f;
        std::map<GLuint, std::vector<const eng::RenderQuad*>> byTexture;
        for (const eng::RenderQuad& q : list.quads()) {
            const GLuint name = r.textureName(q.texture);
            if (q.texture == 0 || name) byTexture[name].push_back(&q);
        }
        for (auto& [name, quads] : byTexture) {
            for (const eng::RenderQuad* q : quads) f.vertices.insert(f.vertices.end(), q->v, q->v + 4);
            f.groups.push_back({name, uint32_t(quads.size())});
        }
        return f;
    }

    void draw(const Frame& f, GLuint fbo) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl_.Viewport(0, 0, 480, 800);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        gl_.UseProgram(program_);
        gl_.Uniform4f(proj_, 2.0f / 480, 2.0f / 800, -1, -1);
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

// The game on a hidden window, drawing every fixed step into a frame-sized texture.
class DesktopGame {
public:
    bool open(std::string& err) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!window_.create("bench", 480, 800, true, &err)) return false;
        renderer_ = std::make_unique<df::gles2::Gles2Renderer>(window_.gl());
        if (!renderer_->contextCreated(&err)) return false;
        renderer_->setOffscreen(true);
        std::string t = (std::filesystem::temp_directory_path() / "df-bench-XXXXXX").string();
        data_ = mkdtemp(t.data()) ? t : "/tmp";
        eng::ContextDesc desc;
        desc.clock = [] { return 1700000000.0 + eng::Director::get()->gameTime(); };
        desc.renderer = renderer_.get();
        desc.host = &host_;
        desc.resourceRoot = DF_BENCH_ASSETS;
        desc.dataDirectory = data_;
        // Lines would be formatted (and allocate) inside the timed frames.
        desc.log = [](const std::string&) {};
        context_ = eng::createContext(desc);
        MySingleton::resetForTests();
        shellSurfaceCreated(480, 800);
        return true;
    }
    ~DesktopGame() {
        if (!renderer_) return;
        shellShutdown();
        eng::destroyContext(context_);
        renderer_->releaseContextObjects();
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }
    void finish() { window_.gl().Finish(); }
    df::gles2::Gles2Renderer& renderer() { return *renderer_; }
    const df::gles2::Gl& gl() const { return window_.gl(); }

private:
    df::sdl::GlWindow window_;
    std::unique_ptr<df::gles2::Gles2Renderer> renderer_;
    df::sdl::DesktopHost host_;
    eng::Context* context_ = nullptr;
    std::string data_;
};

void touch(int phase, eng::Vec2 design) {
    eng::Director* d = eng::Director::get();
    const std::vector<int> ids{0};
    const std::vector<eng::Vec2> px{d->convertDesignToView(design)};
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
        if (auto* b = dynamic_cast<const Box*>(q.node); b && b->powerKind == Box::kPlain) boxes.push_back({b, q.world});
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
        grid[{col, row}] = {b->colourId, {r.midX(), r.midY()}};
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

struct RoundFigures {
    std::vector<double> frameUs, floorUs, drawCalls, switches, quads, allocs;
    std::vector<RawLoop::Frame> floorFrames;
    eng::RenderList boardFrame;
    int chains = 0;
};

constexpr int kPlayFrame = 450;           // 7.5 s: the menu is up
constexpr int kFirstTimed = 60 * 25 / 2;  // 12.5 s: "go" has gone
constexpr int kBoardEnds = 72 * 60;       // the sixtieth tick
constexpr int kLastFrame = 88 * 60;       // fireworks over, the result screen up

// Opens the window and its context; without them the benchmark is skipped, saying why.
bool openOrSkip(DesktopGame& game, benchmark::State& state) {
    std::string err;
    if (game.open(err)) return true;
    state.SkipWithError(("no GLES 2 context: " + err).c_str());
    return false;
}

constexpr const char* kNoPlayButton = "the menu's Play button never showed";

// Up to the menu, then Play pressed: false if the button never showed.
bool pressPlay() {
    eng::Director* d = eng::Director::get();
    for (int i = 0; i < kPlayFrame; ++i) eng::frame(d->getAnimationInterval());
    eng::Vec2 play;
    for (const eng::RenderQuad& q : d->renderList().quads())
        if (q.node && q.node->imageName() == "Menu_btn_P_1.png") play = {q.world.midX(), q.world.midY()};
    if (play.x == 0) return false;
    touch(0, play);
    eng::frame(d->getAnimationInterval());
    touch(2, play);
    return true;
}

bool playRound(DesktopGame& game, RoundFigures& f) {
    eng::Director* d = eng::Director::get();
    std::mt19937 rng(7);
    if (!pressPlay()) return false;
    std::vector<eng::Vec2> chain;
    size_t chainStep = 0;
    for (int frame = kPlayFrame + 1; frame < kLastFrame; ++frame) {
        // A chain every second of the round: down, two moves a frame apart, up.
        if (frame >= kFirstTimed && frame < kBoardEnds && frame % 60 == 0 && chain.empty()) {
            chain = findChain(rng);
            chainStep = 0;
            if (!chain.empty()) ++f.chains;
        }
        if (!chain.empty()) {
            if (chainStep == 0)
                touch(0, chain[0]);
            else if (chainStep < chain.size())
                touch(1, chain[chainStep]);
            else
                touch(2, chain.back());
            if (++chainStep > chain.size()) chain.clear();
        }
        const size_t a0 = df::bench::allocations();
        const double t0 = cpuMicros();
        eng::frame(d->getAnimationInterval());
        const double t1 = cpuMicros();
        const size_t a1 = df::bench::allocations();
        game.finish();
        if (frame < kFirstTimed) continue;
        f.frameUs.push_back(t1 - t0);
        f.allocs.push_back(double(a1 - a0));
        if (frame < kBoardEnds) {
            const df::gles2::DrawStats& s = game.renderer().stats();
            f.drawCalls.push_back(double(s.drawCalls));
            f.switches.push_back(double(s.textureSwitches));
            f.quads.push_back(double(s.quads));
        }
        if (frame == 40 * 60) f.boardFrame = d->renderList();
        f.floorFrames.push_back(RawLoop::record(d->renderList(), game.renderer()));
    }
    return true;
}

void BM_DesktopBusyRound(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        DesktopGame game;
        if (!openOrSkip(game, state)) return;
        RoundFigures f;
        state.ResumeTiming();
        if (!playRound(game, f)) {
            state.SkipWithError(kNoPlayButton);
            return;
        }
        state.PauseTiming();
        RawLoop raw(game.gl());
        GLuint fbo = 0;
        // The renderer's own frame buffer is bound after its last frame; draw into it too.
        GLint bound = 0;
        game.gl().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        fbo = GLuint(bound);
        for (const RawLoop::Frame& fr : f.floorFrames) {
            const double t0 = cpuMicros();
            raw.draw(fr, fbo);
            f.floorUs.push_back(cpuMicros() - t0);
            game.finish();
        }
        const double gm = percentile(f.frameUs, 0.5), g99 = percentile(f.frameUs, 0.99);
        const double fm = percentile(f.floorUs, 0.5), f99 = percentile(f.floorUs, 0.99);
        state.counters["frame_median_us"] = gm;
        state.counters["frame_p99_us"] = g99;
        state.counters["floor_median_us"] = fm;
        state.counters["floor_p99_us"] = f99;
        state.counters["ratio_median"] = fm > 0 ? gm / fm : 0;
        state.counters["ratio_p99"] = f99 > 0 ? g99 / f99 : 0;
        state.counters["board_draw_calls_median"] = percentile(f.drawCalls, 0.5);
        state.counters["board_draw_calls_max"] = percentile(f.drawCalls, 1.0);
        state.counters["board_texture_switches_median"] = percentile(f.switches, 0.5);
        state.counters["board_quads_median"] = percentile(f.quads, 0.5);
        const double frames = double(std::max<size_t>(1, f.allocs.size()));
        state.counters["frames_without_allocations_pct"] =
            100.0 * double(std::count(f.allocs.begin(), f.allocs.end(), 0.0)) / frames;
        double total = 0;
        for (double a : f.allocs) total += a;
        state.counters["allocs_per_frame_mean"] = total / frames;
        state.counters["allocs_per_frame_median"] = percentile(f.allocs, 0.5);
        state.counters["chains"] = f.chains;
        state.counters["timed_frames"] = double(f.frameUs.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DesktopBusyRound)->Iterations(1)->Unit(benchmark::kMillisecond);

const InGameMainLayer* boardOnScreen() {
    for (const eng::RenderQuad& q : eng::Director::get()->renderList().quads())
        for (const eng::Node* n = q.node; n; n = n->getParent())
            if (auto* b = dynamic_cast<const InGameMainLayer*>(n)) return b;
    return nullptr;
}

// Seconds of an untouched board once "go" has gone: the clock ticks, the tiles sit still.
void BM_DesktopIdleBoard(benchmark::State& state) {
    constexpr int kIdleFrames = 6 * 60;
    for (auto _ : state) {
        state.PauseTiming();
        DesktopGame game;
        if (!openOrSkip(game, state)) return;
        eng::Director* d = eng::Director::get();
        if (!pressPlay()) {
            state.SkipWithError(kNoPlayButton);
            return;
        }
        for (int frame = kPlayFrame + 1; frame < kFirstTimed; ++frame) eng::frame(d->getAnimationInterval());
        const InGameMainLayer* board = boardOnScreen();
        if (!board) {
            state.SkipWithError("no board on screen");
            return;
        }
        std::vector<double> steady, ticks, drawCalls, frameUs;
        state.ResumeTiming();
        for (int i = 0; i < kIdleFrames; ++i) {
            const int second = board->elapsedSeconds;
            const size_t a0 = df::bench::allocations();
            const double t0 = cpuMicros();
            eng::frame(d->getAnimationInterval());
            const double t1 = cpuMicros();
            const size_t a1 = df::bench::allocations();
            game.finish();
            (board->elapsedSeconds != second ? ticks : steady).push_back(double(a1 - a0));
            drawCalls.push_back(double(game.renderer().stats().drawCalls));
            frameUs.push_back(t1 - t0);
        }
        state.PauseTiming();
        auto mean = [](const std::vector<double>& v) {
            double t = 0;
            for (double x : v) t += x;
            return v.empty() ? 0.0 : t / double(v.size());
        };
        state.counters["steady_frames"] = double(steady.size());
        state.counters["steady_allocs_per_frame_mean"] = mean(steady);
        state.counters["steady_allocs_per_frame_max"] = percentile(steady, 1.0);
        state.counters["tick_frames"] = double(ticks.size());
        state.counters["tick_allocs_per_frame_mean"] = mean(ticks);
        state.counters["draw_calls_median"] = percentile(drawCalls, 0.5);
        state.counters["draw_calls_max"] = percentile(drawCalls, 1.0);
        state.counters["frame_median_us"] = percentile(frameUs, 0.5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DesktopIdleBoard)->Iterations(1)->Unit(benchmark::kMillisecond);

// One mid-round board frame, drawn again and again: the renderer's submission alone.
void BM_RendererBoardFrame(benchmark::State& state) {
    DesktopGame game;
    if (!openOrSkip(game, state)) return;
    RoundFigures f;
    if (!playRound(game, f)) {
        state.SkipWithError(kNoPlayButton);
        return;
    }
    const bool raw = state.range(0) == 1;
    RawLoop loop(game.gl());
    const RawLoop::Frame floor = RawLoop::record(f.boardFrame, game.renderer());
    const eng::Size win{480, 800};
    size_t allocs = 0, n = 0;
    for (auto _ : state) {
        const size_t a0 = df::bench::allocations();
        const double t0 = cpuMicros();
        if (raw)
            loop.draw(floor, 0);
        else
            game.renderer().render(f.boardFrame, win, win);
        state.SetIterationTime((cpuMicros() - t0) / 1e6);
        allocs += df::bench::allocations() - a0;
        ++n;
        game.finish();
    }
    state.counters["quads"] = double(f.boardFrame.quads().size());
    state.counters["draw_calls"] = raw ? double(floor.groups.size()) : double(game.renderer().stats().drawCalls);
    state.counters["allocs_per_frame"] = n ? double(allocs) / double(n) : 0;
    state.SetLabel(raw ? "bare GLES 2 loop" : "Gles2Renderer");
}
BENCHMARK(BM_RendererBoardFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
