// The game in a browser page: the web backend with the game's life cycle, the deterministic
// mode (a fixed wall clock and a headless-format script played through the one script
// runner) and what the page asks of the game (the art set for its frame, dumps, captures).
// The page (page.js) calls the df_web_* functions; the game answers through
// Module.onDrummelfoss(type, text).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "df_web/web_backend.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/utf8.h"
#include "script/json_state.h"
#include "script/script.h"
#include "script/script_runner.h"
#include "shell/app_delegate.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

namespace {

// Groups of files the page announced before the game had a file layer to tell.
std::vector<std::pair<std::string, std::vector<std::string>>> g_late;

// NOLINTBEGIN: JavaScript bodies
EM_JS(void, df_web_notify, (const char* type, const char* text), {
    if (Module['onDrummelfoss']) Module['onDrummelfoss'](UTF8ToString(type), UTF8ToString(text));
});
EM_JS(double, df_web_budget_now, (), { return performance.now(); });
// NOLINTEND

extern "C" void df_web_storage_round_saved();  // js/library_df_storage.js

void notify(const char* type, const std::string& text = {}) { df_web_notify(type, text.c_str()); }

// Time a display frame may spend on a script's fixed steps before it shows one; the steps
// run the same whatever the budget, so only how fast the script plays depends on it.
constexpr double kScriptBudgetMs = 12.0;

class WebPlayer : public df::player::ScriptTarget {
public:
    WebPlayer(df::web::WebOptions options, std::vector<df::player::Command> script, bool scripted)
        : backend_(std::move(options), gameApplication()),
          runner_(*this),
          script_(std::move(script)),
          scripted_(scripted) {}

    bool open(std::string* error) {
        if (!backend_.open(error)) return false;
        for (const auto& [group, names] : g_late) eng::FileUtils::get()->expectFiles(group, names);
        g_late.clear();
        runner_.setFileBase("/script");
        backend_.setFrameHandler([this](double elapsed) { displayFrame(elapsed); });
        backend_.setDrawnHandler([this] { drawn(); });
        backend_.setEndedHandler([] { notify("ended"); });
        return true;
    }

    void launch() {
        // A script that does not start the game itself gets it started before its first line.
        if (!scripted_ || script_.empty() || !std::holds_alternative<df::player::cmd::Start>(script_.front().body))
            start();
        if (scripted_) state_ = State::Running;
        backend_.run();
    }

    // --- what the script runner asks of this player ------------------------------------
    void start() override { backend_.surfaceCreated(); }
    void frames(long long n) override {
        // An advance or frames line plays over the following display frames; the single
        // frames inside a drag or tap run at once, between its touches.
        if (deferFrames_) {
            owed_ += n;
            return;
        }
        for (long long i = 0; i < n && !finished(); ++i) step();
    }
    bool finished() const override { return eng::Director::get()->hasEnded(); }
    void hostVersion(int version) override { backend_.host().version = version; }
    void hostReachable(bool reachable) override { backend_.host().internetReachable = reachable; }
    void hostTime(long long seconds) override { backend_.host().time = seconds; }
    void hostMissing(const std::string& method) override { backend_.host().missing.insert(method); }
    void print(const df::player::Json& line) override {
        const std::string text = df::player::jsonLine(line);
        if (capture_) {
            *capture_ = text;
            return;
        }
        notify("output", text);
    }

    // The dump and tree lines, exactly as a script's `dump` and `tree` print them.
    std::string query(df::player::CommandBody body) {
        std::string out;
        capture_ = &out;
        const bool defer = deferFrames_;
        deferFrames_ = false;
        runner_.run(df::player::Command{0, std::move(body)});
        deferFrames_ = defer;
        capture_ = nullptr;
        return out;
    }

    df::web::WebBackend& backend() { return backend_; }
    int scriptState() const { return int(state_); }

    // While on, each scripted step is drawn at once and the two timed together, as the
    // desktop player draws every step: the frame cost, game frame by game frame.
    void timeFrames(bool on) { timing_ = on; }
    std::string frameTimes() const {
        std::string out = "[";
        for (const auto& [frame, ms] : times_) {
            if (out.size() > 1) out += ',';
            out += '[' + std::to_string(frame) + ',' + std::to_string(ms) + ']';
        }
        return out + ']';
    }

private:
    enum class State { None, Running, Done, Failed };

    double interval() const { return eng::Director::get()->getAnimationInterval(); }

    // One fixed step of a script; the display frame shows the newest step.
    void step() {
        if (!timing_) {
            eng::frame(interval(), eng::FrameDraw::Later);
            return;
        }
        const double t0 = df_web_budget_now();
        eng::frame(interval());
        times_.push_back({eng::Director::get()->frameCount(), df_web_budget_now() - t0});
    }

    void displayFrame(double elapsed) {
        if (state_ != State::Running) {
            if (eng::Director::get()->isAnimating()) eng::frame(elapsed);
            return;
        }
        const double until = df_web_budget_now() + kScriptBudgetMs;
        do {
            if (finished()) return endScript(State::Done);
            if (owed_ > 0) {
                --owed_;
                step();
                continue;
            }
            if (next_ >= script_.size()) return endScript(State::Done);
            const df::player::Command& c = script_[next_++];
            deferFrames_ = std::holds_alternative<df::player::cmd::Advance>(c.body) ||
                           std::holds_alternative<df::player::cmd::Frames>(c.body);
            const df::player::ScriptRunner::Outcome o = runner_.run(c);
            deferFrames_ = false;
            if (o == df::player::ScriptRunner::Outcome::Failed) {
                eng::log("web: script %s", runner_.error().c_str());
                notify("script-error", runner_.error());
                return endScript(State::Failed);
            }
        } while (df_web_budget_now() < until);
    }

    void endScript(State s) {
        state_ = s;
        owed_ = 0;
        notify("script", s == State::Failed ? "failed" : "done");
    }

    void drawn() {
        if (!firstFrame_) {
            firstFrame_ = true;
            notify("first-frame");
        }
        if (firstMenu_ && roundSaved_) return;
        const GameScene* root = GameScene::sharedScene();
        if (!root) return;
        // By the screens' type names, as a dump lists them, without making the list each frame.
        for (const eng::Node* c : root->getChildren()) {
            const std::string_view type = c->typeName();
            if (!firstMenu_ && type == "MenuLayer") {
                firstMenu_ = true;
                notify("first-menu-frame");
            }
            // The result screen shows a round whose end is saved.
            if (!roundSaved_ && type == "GameOverLayer") {
                roundSaved_ = true;
                df_web_storage_round_saved();
            }
        }
    }

    df::web::WebBackend backend_;
    df::player::ScriptRunner runner_;
    std::vector<df::player::Command> script_;
    size_t next_ = 0;
    long long owed_ = 0;
    bool scripted_ = false;
    bool deferFrames_ = false;
    bool timing_ = false;
    std::vector<std::pair<unsigned long long, double>> times_;
    bool firstFrame_ = false, firstMenu_ = false, roundSaved_ = false;
    std::string* capture_ = nullptr;
    State state_ = State::None;
};

// The page hands a script over as a file: its size is bounded here, not by the stack that a
// string argument is copied onto.
constexpr std::size_t kMaxScriptBytes = 32u << 20;

// The script at path, or the reason it cannot be played ("line N: ..." for a bad line).
bool readScript(const char* path, std::vector<df::player::Command>& commands, std::string& error) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = "cannot read the script";
        return false;
    }
    std::string text;
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxScriptBytes) text.append(buffer, n);
    std::fclose(f);
    if (text.size() > kMaxScriptBytes) {
        error = "the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
        return false;
    }
    // The parser reads text: a NUL would end a line early and other bytes would be misread.
    int line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view l(text.data() + at, end - at);
        if (l.find('\0') != std::string_view::npos) {
            error = "line " + std::to_string(line) + ": a NUL byte";
            return false;
        }
        if (!eng::validUtf8(l)) {
            error = "line " + std::to_string(line) + ": not valid UTF-8";
            return false;
        }
        at = end + 1;
    }
    df::player::ScriptResult parsed = df::player::parseScriptText(text);
    if (parsed.error) {
        error = parsed.error->text();
        return false;
    }
    commands = std::move(parsed.commands);
    return true;
}

std::unique_ptr<WebPlayer> g_player;
// A script read and checked before the game starts, so that a bad one is reported at once
// rather than after the page has waited for the saved progress.
std::vector<df::player::Command> g_script;
bool g_scriptReady = false;
std::string g_text;
std::vector<uint8_t> g_png;

}  // namespace

extern "C" {

// The art directory the game takes for a frame this many pixels wide, so the page fetches
// only that set.
EMSCRIPTEN_KEEPALIVE const char* df_web_art_set(int frameWidth) {
    return chooseArtSet(float(frameWidth)).resource->directory;
}

// Starts the game on the canvas with a frame of w x h device pixels. clockStart is the
// wall clock at the first frame in seconds; fixedClock makes getTime follow it. scriptPath
// names a file holding a headless-format script, or is empty. 0: running; 2: the script
// cannot be played (the reason in df_web_text()); 1: the browser cannot draw.
EMSCRIPTEN_KEEPALIVE int df_web_start(int w, int h, double clockStart, int fixedClock, const char* scriptPath) {
    if (g_player) return 0;
    eng::setLogSink([](const std::string& line) { notify("log", line); });
    std::vector<df::player::Command> commands;
    const bool scripted = scriptPath && *scriptPath;
    if (scripted && g_scriptReady) {
        commands = std::move(g_script);
        g_scriptReady = false;
    } else if (scripted && !readScript(scriptPath, commands, g_text)) {
        return 2;
    }
    df::web::WebOptions o;
    o.frameWidth = w;
    o.frameHeight = h;
    o.clockStart = clockStart;
    o.fixedClock = fixedClock != 0;
    g_player = std::make_unique<WebPlayer>(std::move(o), std::move(commands), scripted);
    std::string error;
    if (!g_player->open(&error)) {
        g_text = error;
        g_player.reset();
        return 1;
    }
    g_player->launch();
    return 0;
}

// Reads and checks the script df_web_start will play: 0 when it can be played, 2 when not
// (the reason in df_web_text()).
EMSCRIPTEN_KEEPALIVE int df_web_prepare_script(const char* scriptPath) {
    g_scriptReady = readScript(scriptPath, g_script, g_text);
    return g_scriptReady ? 0 : 2;
}

EMSCRIPTEN_KEEPALIVE int df_web_max_script_bytes() { return int(kMaxScriptBytes); }

EMSCRIPTEN_KEEPALIVE const char* df_web_text() { return g_text.c_str(); }

// The page is still bringing in these files (names as the game asks for them, one a line):
// screens that need them wait. Called before df_web_start or while the game runs.
EMSCRIPTEN_KEEPALIVE void df_web_expect_files(const char* group, const char* names) {
    std::vector<std::string> list;
    for (std::string_view rest = names ? names : ""; !rest.empty();) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        if (end) list.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    if (g_player)
        eng::FileUtils::get()->expectFiles(group, list);
    else
        g_late.emplace_back(group, std::move(list));
}
// Every file of the group is in the file system now.
EMSCRIPTEN_KEEPALIVE void df_web_files_arrived(const char* group) {
    if (g_player) {
        eng::FileUtils::get()->filesArrived(group);
        return;
    }
    std::erase_if(g_late, [group](const auto& g) { return g.first == group; });
}
// The groups still on their way that the game has looked in, one a line, first asked first.
EMSCRIPTEN_KEEPALIVE const char* df_web_asked_for() {
    g_text.clear();
    if (g_player) {
        for (const std::string& g : eng::FileUtils::get()->groupsAskedFor()) g_text += g + '\n';
    }
    return g_text.c_str();
}
// The group a screen is waiting for, or empty.
EMSCRIPTEN_KEEPALIVE const char* df_web_waiting_for() {
    g_text = g_player ? eng::FileUtils::get()->waitingFor() : std::string();
    return g_text.c_str();
}

// What a picture file decodes to through the game's decoder: "WIDTHxHEIGHT DIGEST MS" (a
// 64-bit FNV-1a of the RGBA bytes in hex, and the decode's milliseconds), or "error: WHY".
// Tests compare a picture re-encoded for the page with its PNG; benchmarks time the two.
EMSCRIPTEN_KEEPALIVE const char* df_web_picture(const char* path) {
    std::vector<uint8_t> bytes;
    if (!path || !eng::readWholeFile(path, bytes)) {
        g_text = "error: cannot read the file";
        return g_text.c_str();
    }
    const double start = emscripten_get_now();
    const eng::DecodeResult r = eng::decodeImage(bytes.data(), bytes.size());
    const double ms = emscripten_get_now() - start;
    if (!r.ok()) {
        g_text = "error: " + r.error;
        return g_text.c_str();
    }
    uint64_t digest = 14695981039346656037ull;
    for (const uint8_t b : r.image.rgba) digest = (digest ^ b) * 1099511628211ull;
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d %016llx %.3f", r.image.width, r.image.height,
                  static_cast<unsigned long long>(digest), ms);
    g_text = text;
    return g_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* df_web_dump() {
    g_text = g_player ? g_player->query(df::player::cmd::Dump{}) : "null";
    return g_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* df_web_tree() {
    g_text = g_player ? g_player->query(df::player::cmd::Tree{}) : "null";
    return g_text.c_str();
}

// 0 no script, 1 running, 2 done, 3 failed.
EMSCRIPTEN_KEEPALIVE int df_web_script_state() { return g_player ? g_player->scriptState() : 0; }

// A PNG of the current frame; its size, the bytes at df_web_capture_data(). 0 when the
// frame cannot be read.
EMSCRIPTEN_KEEPALIVE int df_web_capture() {
    g_png.clear();
    eng::Image img;
    if (g_player && g_player->backend().capture(img)) g_png = eng::encodePng(img);
    return int(g_png.size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* df_web_capture_data() { return g_png.data(); }

// Times every scripted step from now on (1) or no longer (0).
EMSCRIPTEN_KEEPALIVE void df_web_time_frames(int on) {
    if (g_player) g_player->timeFrames(on != 0);
}

// {"drawCalls":…,"quads":…,"textureSwitches":…} of the frame drawn last.
EMSCRIPTEN_KEEPALIVE const char* df_web_draw_stats() {
    if (!g_player) return "null";
    const df::gles2::DrawStats& s = g_player->backend().renderer().stats();
    g_text = "{\"drawCalls\":" + std::to_string(s.drawCalls) + ",\"quads\":" + std::to_string(s.quads) +
             ",\"textureSwitches\":" + std::to_string(s.textureSwitches) + "}";
    return g_text.c_str();
}

// [[frame, milliseconds], ...] of the steps timed so far.
EMSCRIPTEN_KEEPALIVE const char* df_web_frame_times() {
    g_text = g_player ? g_player->frameTimes() : "[]";
    return g_text.c_str();
}

}  // extern "C"
