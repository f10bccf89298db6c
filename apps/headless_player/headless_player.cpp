/*
 * Plays the game without a window, driven by script commands, and writes what happens as lines of
 * JSON. runHeadless takes its script from a file or standard input and runDemo uses a built-in
 * one; both build one Player and feed it commands until the script or the game ends. Player keeps
 * its state in Impl, which owns the runtime and is also the target that the script runner acts on.
 * Listeners on audio, host, log and director print each event as it comes. A Player whose set-up
 * failed has no runtime, so ok() has to be asked before run().
 */
#include "headless_player/headless_player.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "df_headless/runtime.h"
#include "eng/director.h"
#include "eng/log.h"
#include "script/built_assets.h"
#include "script/json_state.h"
#include "script/script_check.h"
#include "script/script_runner.h"
#include "shell/entry.h"

namespace df::player {

namespace fs = std::filesystem;

namespace {

// There is no default case, so a compiler can warn when the enum gains a value; the empty string
// below answers for a value without a name.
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

struct Player::Impl : ScriptTarget {
    HeadlessOptions options;
    eng::Application& app = gameApplication();
    std::ostream& out;
    std::unique_ptr<df::headless::Runtime> runtime;
    // Tied to this very object, so an Impl must stay at one address; Player holds it by pointer.
    ScriptRunner runner{*this};
    fs::path dataDir;
    // True only for the temporary folder made by the constructor. A folder named by the user is
    // never removed.
    bool ownsDataDir = false;
    // Set by the director's End event and read by finished().
    bool ended = false;

    Impl(const HeadlessOptions& o, std::ostream& os) : options(o), out(os) {}

    // The listeners go first, then the game shuts down, then the runtime goes, and the data folder
    // is removed only when nothing uses it any more. After a failed set-up there is no runtime and
    // that part is skipped.
    ~Impl() override {
        if (runtime) {
            // The shutdown's own audio and log traffic is not part of the run.
            runtime->audio().listener = nullptr;
            runtime->host().listener = nullptr;
            eng::setLogSink(nullptr);
            eng::Director::get()->setEventListener(nullptr);
            app.shutdown();
            runtime.reset();
        }
        eng::setLogSink(nullptr);
        if (ownsDataDir) {
            // With an error code remove_all reports a failure here instead of throwing out of a
            // destructor.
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
    void print(const Json& j) override { out << jsonLine(j) << '\n'; }

    // Called by listen() and again after every start(). The End line is printed before ended is
    // set, so it is part of the output of the run it finishes.
    void listenToDirector() {
        eng::Director::get()->setEventListener([this](eng::DirectorEvent e) {
            Json j = event("director");
            j["op"] = directorOp(e);
            print(j);
            if (e == eng::DirectorEvent::End) ended = true;
        });
    }

    void listen() {
        // What happens goes out as it happens; a long session keeps none of it.
        runtime->audio().keepEvents = false;
        runtime->host().keepCalls = false;
        runtime->audio().listener = [this](const df::headless::AudioEvent& e) {
            if (e.op == "end") return;  // the audio module closing at shutdown
            Json j = event(e.music ? "music" : "effect");
            j["op"] = e.op;
            // The fields depend on the event: a music play has file and loop, an effect play file
            // and id, a preload just the file, and an effect stop just the id.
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
            // A call that returned something is shown by its answer, any other by its argument.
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

    // --- what the script runner asks of this player ---------------------------------
    void start() override {
        app.surfaceCreated(options.frameWidth, options.frameHeight);
        listenToDirector();
    }
    void frames(long long n) override { runtime->frames(static_cast<int>(n)); }
    bool finished() const override { return ended; }
    void hostVersion(int version) override { runtime->host().version = version; }
    void hostReachable(bool reachable) override { runtime->host().internetReachable = reachable; }
    void hostTime(long long seconds) override { runtime->host().time = seconds; }
    void hostMissing(const std::string& method) override { runtime->host().missing.insert(method); }
};

// Nothing is thrown for the failures handled here: setupError_ and setupStatus_ carry them, with 2
// for a bad option and 1 for a temporary folder that cannot be made. Each early return leaves the
// runtime null.
Player::Player(const HeadlessOptions& options, std::ostream& out) : impl_(std::make_unique<Impl>(options, out)) {
    Impl& p = *impl_;
    std::error_code ec;
    if (options.dataDir) {
        p.dataDir = *options.dataDir;
        // The first test is needed because create_directories returns false for a folder that
        // already exists.
        if (!fs::is_directory(p.dataDir, ec) && !fs::create_directories(p.dataDir, ec)) {
            setupError_ = "--data: cannot make the folder '" + p.dataDir.string() + "'";
            setupStatus_ = 2;
            return;
        }
    } else {
        std::string tmpl = (fs::temp_directory_path(ec) / "drummelfoss-XXXXXX").string();
        // mkdtemp makes the folder and writes its real name over the X's in place, so tmpl
        // afterwards holds something like /tmp/drummelfoss-a1B2c3.
        if (ec || !mkdtemp(tmpl.data())) {
            setupError_ = "cannot make a temporary folder for the saved progress";
            setupStatus_ = 1;
            return;
        }
        p.dataDir = tmpl;
        // Set as soon as the folder exists, so it is removed even when the check of the assets
        // below fails.
        p.ownsDataDir = true;
    }
    const std::string assets = options.assetsDir ? *options.assetsDir : defaultAssetsDir();
    // Only a folder given by option is checked; the default one is passed on as it is.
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
    ro.dataDir = p.dataDir.string();
    p.runtime = std::make_unique<df::headless::Runtime>(ro);
    // Comes after the runtime is built, since the listeners hang on its audio and host.
    p.listen();
}

// Defined here because the unique_ptr can destroy Impl only where its full definition is known.
Player::~Player() = default;

void Player::setFileBase(std::filesystem::path base) { impl_->runner.setFileBase(std::move(base)); }

Player::Outcome Player::run(const Command& command) {
    Impl& p = *impl_;
    const ScriptRunner::Outcome o = p.runner.run(command);
    // Flushed before the outcome is looked at, so the events of a failing command are out ahead of
    // its error text.
    p.out.flush();
    if (o == ScriptRunner::Outcome::Failed) {
        error_ = p.runner.error();
        return Outcome::Failed;
    }
    return o == ScriptRunner::Outcome::Finished ? Outcome::Ended : Outcome::Continue;
}

namespace {

int runCommands(Player& player, const std::vector<Command>& commands, std::ostream& err) {
    for (const Command& c : commands) {
        const Player::Outcome o = player.run(c);
        // The game's own end counts as success, and the commands left over are dropped.
        if (o == Player::Outcome::Ended) return 0;
        if (o == Player::Outcome::Failed) {
            err << "drummelfoss: " << player.error() << '\n';
            return 2;
        }
    }
    return 0;
}

// One line read, one line run: a driver on standard input can read each answer before it
// writes the next command, and a checked file streams through in constant memory.
int runLines(Player& player, std::istream& in, std::ostream& err) {
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        LineResult r = parseLine(line, n);
        if (r.error) {
            err << "drummelfoss: " << r.error->text() << '\n';
            return 2;
        }
        // A line can hold neither a command nor an error; it still counts in n, so later messages
        // name the right line.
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

}  // namespace

int runHeadless(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
                const std::function<void()>& ready) {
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

    // A script file is read and checked whole before anything runs, then read again as it
    // runs; one that cannot be read twice (a pipe) is kept from the check instead.
    const bool fromStdin = !options.scriptFile || *options.scriptFile == "-";
    std::ifstream file;
    std::vector<Command> held;
    bool holding = false;
    fs::path base = fs::current_path();
    if (!fromStdin) {
        const std::string& name = *options.scriptFile;
        std::error_code ec;
        // On Linux a folder can be opened as a stream and fails only when read, so it is ruled out
        // first and reported as unreadable.
        if (!fs::is_directory(name, ec)) file.open(name);
        if (!file.is_open()) {
            err << "drummelfoss: --script: cannot read '" << name << "'\n" << kUsage << '\n';
            return 2;
        }
        base = fs::absolute(name).parent_path();
        // A pipe gives its text only once, so the check keeps its commands in held, and they are
        // run from there.
        holding = !fs::is_regular_file(name, ec);
        if (const auto bad = checkScript(file, base, holding ? &held : nullptr)) {
            err << "drummelfoss: " << bad->text() << '\n';
            return 2;
        }
        // Reading to the end can leave the fail bit set, and seekg would then do nothing.
        file.clear();
        if (!holding && !file.seekg(0)) {
            err << "drummelfoss: --script: cannot read '" << name << "' again\n";
            return 2;
        }
    }

    // Built only after the script has passed its check, so a bad script file makes no data folder
    // and prints no events.
    Player player(options, out);
    if (!player.ok()) {
        err << "drummelfoss: " << player.setupError() << '\n';
        return player.setupStatus();
    }
    player.setFileBase(base);
    // Called once the player stands and before the first command; an empty function is skipped.
    if (ready) ready();
    if (holding) return runCommands(player, held, err);
    return runLines(player, fromStdin ? in : file, err);
}

// A drag is a list of x y pairs: the first one stays at x 77 and goes from y 145 to 310 in steps
// of 55, and the other two use the same spacing.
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

// Runs with the default options, so its progress goes to a temporary folder that is removed at the
// end. The script is built in, so a parse error gives 1 and not the 2 of a user's bad script.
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
