/*
 * Plays the headless game with random input from a seeded generator, writes the commands to a
 * script, and checks the game's state after each one that runs. A loop plans a few steps for the
 * screen now showing, sometimes slips an interruption in ahead of the next step, and executes it.
 * Execution snapshots score and board, runs the command, then compares before with after:
 * payments, coins, grid, saved progress and live nodes. The run ends at the wanted number of
 * result screens, at the event limit or at the first broken rule, whose text goes back to the
 * caller.
 */
#include "monkey.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <streambuf>
#include <vector>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/director.h"
#include "eng/key_value_store.h"
#include "eng/menu.h"
#include "eng/node.h"
#include "eng/user_default.h"
#include "headless_player/headless_options.h"
#include "headless_player/headless_player.h"
#include "model/tile.h"
#include "script/json_state.h"
#include "script/script.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/game_scene.h"

namespace soak {

namespace {

namespace fs = std::filesystem;
using df::player::Player;

// The player's JSON lines are not needed here; formatting them still runs.
class NullBuffer : public std::streambuf {
protected:
    // Returning the character reports success, unless it is end-of-file itself, so single
    // characters vanish without putting the stream into a failed state.
    int overflow(int c) override { return c; }
    // Claiming that all n characters were taken keeps the stream good. A smaller count would set
    // an error state, and later output would then skip its formatting.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One command before it becomes text. Several initialisers fill the fields by position (kind, x,
// y, finger, n, line), so a field inserted in the middle would shift their values.
struct Step {
    enum Kind { Frames, Down, Move, Up, Back, Background, Foreground, Start, Line } kind = Frames;
    int x = 0, y = 0, finger = 0, n = 1;
    std::string line;  // for Line
};

// For the kinds that need no point, count or text; the other fields keep their defaults.
Step just(Step::Kind k) {
    Step s;
    s.kind = k;
    return s;
}
// The count is raised to at least 1, so a zero or negative request still lets time pass.
Step frames(int n) { return {Step::Frames, 0, 0, 0, std::max(1, n), {}}; }
// Rounds to whole pixels, since the script line carries integers: an x of 103.5 becomes 104. The
// checks use the same rounded point that the player gets.
Step touch(Step::Kind k, eng::Vec2 p, int finger) {
    return {k, int(std::lround(p.x)), int(std::lround(p.y)), finger, 1, {}};
}

// A button a finger can press now: visible up to the root, enabled, with a handler.
struct Button {
    std::string image;
    eng::Vec2 centre;
    eng::Rect world;
};

// Walks the tree depth first. A hidden node ends the walk on its branch, which is how "visible up
// to the root" is kept; a disabled item is only left out itself, and its children are still
// visited.
void collectButtons(eng::Node* n, std::vector<Button>& out) {
    if (!n->isVisible()) return;
    if (auto* item = dynamic_cast<eng::MenuItem*>(n); item && item->isEnabled() && item->hasCallback()) {
        const eng::Rect r = item->getWorldBoundingBox();
        // An item with an empty box has no area to press, so it is not offered as a target.
        if (r.size.width > 0 && r.size.height > 0) out.push_back({item->imageName(), {r.midX(), r.midY()}, r});
    }
    for (eng::Node* c : n->getChildren()) collectButtons(c, out);
}

// Tests the node itself before its descendants, at any depth, and compares the whole type name; a
// derived type with another name does not match.
bool hasNodeOfType(const eng::Node* n, const char* type) {
    if (std::string(n->typeName()) == type) return true;
    for (const eng::Node* c : n->getChildren())
        if (hasNodeOfType(c, type)) return true;
    return false;
}

// Adds one entry for each node, the starting one included, so the list's length is the size of the
// tree. checkNodes sorts it to compare two trees regardless of sibling order.
void typeSignature(const eng::Node* n, std::vector<std::string>& out) {
    out.push_back(n->typeName());
    for (const eng::Node* c : n->getChildren()) typeSignature(c, out);
}

// Chain values: 60 a tile, and 100 for each tile past four up to a cap of 1000.
int chainValue(int n, bool insane) {
    // Two tiles or fewer do not count as a chain and pay nothing.
    if (n <= 2) return 0;
    // Worked values: 3 tiles give 180 and 4 give 240, without a bonus; 5 give 300 + 200 = 500; 13
    // give 780 + 1000 = 1780; 14 give 840 + 1000 = 1840, as the bonus stays at 1000. The insane
    // flag doubles the whole sum, so 5 tiles then give 1000.
    const int bonus = n <= 4 ? 0 : (n <= 13 ? 100 * (n - 3) : 1000);
    return (insane ? 2 : 1) * (60 * n + bonus);
}

// Whether `rest` is what the one power tile of this kind can pay when tapped. Bombers and
// lane clearers set each other off, so theirs is a mix of both rates; one tile is cleared
// (and paid) at most once.
bool payable(int kind, long rest, bool insane) {
    // Power payments grow tenfold under the insane flag, while chainValue only doubles.
    const long m = insane ? 10 : 1;
    const long cells = InGameMainLayer::kColumns * InGameMainLayer::kRows;
    // Paying nothing is acceptable for every kind; a negative rest means that the score rose by
    // less than the chain is worth, which no tile explains.
    if (rest == 0) return true;
    if (rest < 0) return false;
    switch (kind) {
        case Tile::kBomber:
        case Tile::kLaneClearer:
            // Tries every count of tiles at 600 and asks whether 240s fill the remainder. For 840
            // without the flag, a = 0 leaves 120 over, and a = 1 leaves 240, one more tile, so it
            // passes. For 300, a = 0 leaves 60 over and a = 1 goes below zero, so it fails. Both
            // counts together may not exceed the cells of the grid.
            for (long a = 0; a <= cells; ++a) {
                const long left = rest - 600 * m * a;
                if (left < 0) break;
                if (left % (240 * m) == 0 && a + left / (240 * m) <= cells) return true;
            }
            return false;
        // Whole multiples of 1800 up to 15 of them: 5400 passes as three, 28800 would need sixteen
        // and fails.
        case Tile::kStar: return rest % (1800 * m) == 0 && rest / (1800 * m) <= 15;
        case Tile::kColourRemover: return rest % (1200 * m) == 0 && rest / (1200 * m) <= cells;
        default: return false;
    }
}

// The kinds that check allows at most once on the board. It uses the kind as an index into an
// array of 32, so a kind added here must have a value below 32.
bool isTimedKind(int k) {
    return k == Tile::kTimer || k == Tile::kSplash || k == Tile::kStar || k == Tile::kColourRemover;
}

// Reads in binary so that the comparison in checkStore is byte for byte. A file that cannot be
// opened gives the same empty result as an empty file, so a store that does not exist yet looks
// unchanged.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// checkStore compares these keys with the fields that mirrorOf returns. GameRounds, InfiniteLife
// and StartTime are left out because they have rules of their own there.
const char* kMirroredInts[] = {"CurrentLevel",   "HighScore",      "TotalStar",     "CurrentLevelStarCount",
                               "TotalCoins",     "GoldBricks",     "Life",          "isTimeAdded",
                               "CountLaneClear", "CountTimerUsed", "CountStarUsed", "CountSplashUsed"};

// The last field is the answer for any key without a branch. A name added to kMirroredInts
// therefore needs a branch here too, or it would be compared with the splash counter.
int mirrorOf(const Progress* g, const std::string& key) {
    if (key == "CurrentLevel") return g->global_CurrentLevel;
    if (key == "HighScore") return g->global_HighScore;
    if (key == "TotalStar") return g->global_TotalStar;
    if (key == "CurrentLevelStarCount") return g->global_CurrentLevelStarCount;
    if (key == "TotalCoins") return g->global_TotalCoins;
    if (key == "GoldBricks") return g->global_GoldBricks;
    if (key == "Life") return g->global_Life;
    if (key == "isTimeAdded") return g->global_isTimeAdded;
    if (key == "CountLaneClear") return g->global_CountLaneClear;
    if (key == "CountTimerUsed") return g->global_CountTimerUsed;
    if (key == "CountStarUsed") return g->global_CountStarUsed;
    return g->global_CountSplashUsed;
}

// Compares the lists index by index, so both sides must hold their entries in the same order. On
// the first difference, `which` gets the key to report; on success it is left untouched.
bool sameEntries(const std::vector<eng::KeyValueStore::Entry>& a, const std::vector<eng::KeyValueStore::Entry>& b,
                 std::string& which) {
    using T = eng::KeyValueStore::Entry::Type;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size() || a[i].key != b[i].key || a[i].type != b[i].type) {
            // When one list is shorter, the key comes from the list that still has an entry at
            // this index.
            which = i < a.size() ? a[i].key : b[i].key;
            return false;
        }
        const auto& x = a[i];
        const auto& y = b[i];
        // Only the field that belongs to the type is compared; the remaining type compares its `d`
        // values for exact equality, with no tolerance.
        const bool same = x.type == T::Integer  ? x.i == y.i
                          : x.type == T::Bool   ? x.b == y.b
                          : x.type == T::String ? x.s == y.s
                                                : x.d == y.d;
        if (!same) {
            which = x.key;
            return false;
        }
    }
    return true;
}

class Monkey {
public:
    // Options are copied, but the figures are a reference: the counts go straight to the caller's
    // object, which must outlive this one. Seeding the generator here lets the same options draw
    // the same sequence.
    Monkey(const Options& o, Figures& f) : o_(o), f_(f), rng_(o.seed), null_(&nullBuffer_) {}

    // Sets up a fresh data folder, the script and the player, then alternates planning and
    // executing. `failure` is written only when the result is false; the figures hold what was
    // reached either way.
    bool run(std::string& failure) {
        std::string tmpl = (fs::temp_directory_path() / "df-soak-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the string holds the real folder name
        // only after this call.
        if (!mkdtemp(tmpl.data())) return setup(failure, "cannot make a data folder");
        dataDir_ = tmpl;
        script_.open(o_.scriptPath, std::ios::trunc);
        if (!script_) return setup(failure, "cannot write " + o_.scriptPath);
        script_ << "# drummelfoss --headless --frame " << o_.frameWidth << 'x' << o_.frameHeight << " --clock "
                << o_.clock << " --script " << fs::path(o_.scriptPath).filename().string() << '\n'
                << "# soak seed " << o_.seed << '\n';

        df::player::HeadlessOptions ho;
        ho.frameWidth = o_.frameWidth;
        ho.frameHeight = o_.frameHeight;
        ho.clock = o_.clock;
        ho.dataDir = dataDir_.string();
        player_ = std::make_unique<Player>(ho, null_);
        // setup always returns false, so the right side both records the error and leaves `ok`
        // false, and the loop below is skipped.
        bool ok = player_->ok() || setup(failure, player_->setupError());
        while (ok && f_.rounds < o_.rounds) {
            // Rounds count only when a result screen appears, so without this limit a game stuck
            // on another screen would keep the loop going forever.
            if (f_.events >= o_.maxEvents) {
                ok = fail("no result screen for too long (" + std::to_string(f_.events) + " events)");
                break;
            }
            if (plan_.empty()) plan();
            if (plan_.empty()) plan_.push_back(frames(1));  // nothing to press: time passes
            Step s = plan_.front();
            plan_.pop_front();
            // May swap `s` for an interruption and put the planned step back at the front of the
            // queue, so it has to come after the pop and before exec.
            inject(s);
            ok = exec(s);
        }
        f_.gameSeconds = eng::Director::get()->gameTime();
        script_.flush();
        if (!ok) failure = failure_;
        return ok;
    }

    // Runs one more line (used to end a replay with a dump) with the same checks.
    bool finish(const std::string& line) { return exec({Step::Line, 0, 0, 0, 1, line}); }

    // The player goes first, while its output stream and its data folder still exist. The error
    // code overload keeps a failed removal from throwing out of the destructor.
    ~Monkey() {
        player_.reset();
        std::error_code ec;
        if (!dataDir_.empty()) fs::remove_all(dataDir_, ec);
    }

    // For failures after run has returned: finish has no text parameter, so its reason can only be
    // read here.
    const std::string& failureText() const { return failure_; }

private:
    // What the monkey believes is on screen. context() works it out anew for each plan, and plan()
    // chooses its weights by it.
    enum class Ctx { NotStarted, Background, Boot, Menu, ExitConfirm, Help, RatePrompt, Transit, Play, Paused, Result };

    // What the finger and board looked like just before a command.
    struct Pre {
        // Filled by snapshot before the command and read by check after it. The defaults describe
        // a moment without a board, when most of the scoring checks do not apply.
        int score = 0, roundCoins = 0;
        InGameMainLayer* board = nullptr;
        bool active = false, tapArmed = false, insane = false;
        int chainLength = 0, supersInChain = 0;
        std::vector<int> tapKinds;  // kinds of the tiles under an up's point, once the chain is gone
        int timerUsed = 0, splashUsed = 0, laneClear = 0;
        bool result = false, prompt = false;
    };

    // For problems before any command has run, so the text carries no seed or event number. It
    // returns false so that callers can return it directly.
    bool setup(std::string& failure, const std::string& why) {
        failure = "setup: " + why;
        failure_ = failure;
        return false;
    }

    // Puts seed and event number in front of the reason, so that the run can be repeated and the
    // place found. It always returns false, and callers pass that straight up to the loop.
    bool fail(const std::string& why) {
        std::ostringstream s;
        s << "seed " << o_.seed << ", event " << f_.events << ": " << why;
        failure_ = s.str();
        return false;
    }

    // --- what is on screen ------------------------------------------------------------

    static GameScene* root() { return GameScene::sharedScene(); }
    // The saved progress's mirrors, once the root layer has read them.
    static const Progress* progress() { return root() ? &Session::current()->progress : nullptr; }
    // Before the launch there is no game: a fresh record stands in for its own.
    static const GameManagerRecord* gm() {
        // The static record is shared by all calls and is const, so callers can read gm() without
        // a null test at any time.
        static const GameManagerRecord kFresh;
        const GameManagerRecord* m = MySingleton::sharedGameManager();
        return m ? m : &kFresh;
    }
    // Non-null only while the board is a direct child of the root. A shared board that is not
    // attached there is treated as no board, so no check or move uses it.
    static InGameMainLayer* board() {
        InGameMainLayer* b = InGameMainLayer::sharedScene();
        return b && root() && b->getParent() == root() ? b : nullptr;
    }
    // Looks at the root's direct children only, unlike promptShowing, which searches the whole
    // tree below the root.
    static bool onRoot(const char* type) {
        if (!root()) return false;
        for (const eng::Node* c : root()->getChildren())
            if (std::string(c->typeName()) == type) return true;
        return false;
    }
    static bool promptShowing() { return root() && hasNodeOfType(root(), "AlertView"); }

    // The order of the tests sets the priority. A result or pause layer wins over a board that is
    // also on the root, and for the menu the exit confirmation wins over help, and help over the
    // rating prompt.
    Ctx context() const {
        if (!started_) return Ctx::NotStarted;
        if (backgrounded_) return Ctx::Background;
        if (!root()) return Ctx::Boot;
        if (onRoot("GameOverLayer")) return Ctx::Result;
        if (onRoot("PauseLayer")) return Ctx::Paused;
        if (InGameMainLayer* b = board()) {
            // A board counts as playable only when the game is active, the session runs and the
            // board takes touches. With any of the three missing it is Transit, where mostly time
            // passes.
            return gm()->isGameActive && Session::current()->isGameRunning && b->isTouchEnabled() ? Ctx::Play
                                                                                                  : Ctx::Transit;
        }
        if (onRoot("MenuLayer")) {
            if (gm()->isExitConfirmOpen) return Ctx::ExitConfirm;
            if (gm()->isHelpOpen) return Ctx::Help;
            if (promptShowing()) return Ctx::RatePrompt;
            return Ctx::Menu;
        }
        return Ctx::Boot;
    }

    // Starts at the root's parent, so nodes beside the root layer are searched too. Without a
    // root, or a parent for it, the list is empty.
    std::vector<Button> buttons() const {
        std::vector<Button> out;
        if (eng::Node* scene = root() ? root()->getParent() : nullptr) collectButtons(scene, out);
        return out;
    }
    // The result points into the vector passed in, so that vector must stay alive while the
    // pointer is used. With equal images the first in tree order is returned.
    const Button* find(const std::vector<Button>& bs, const std::string& image) const {
        for (const Button& b : bs)
            if (b.image == image) return &b;
        return nullptr;
    }

    // --- random choices -----------------------------------------------------------------

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // Weights are relative and need not add up to 100. The menu's {45, 5, 6, 5, 15, 6} adds up to
    // 82, so index 0 comes up in 45 of 82 draws, about 55%.
    size_t pick(const std::vector<double>& weights) {
        return std::discrete_distribution<size_t>(weights.begin(), weights.end())(rng_);
    }
    // Lowest free finger, or -1 when all are down. down_ changes when a command runs, not when it
    // is planned, so two calls within one plan return the same finger.
    int freeFinger() const {
        for (int f = 0; f <= df::player::kMaxFinger; ++f)
            if (!down_.count(f)) return f;
        return -1;
    }
    eng::Vec2 anywhere() {  // the whole window and a margin beyond it
        return {float(uniform(-40, 520)), float(uniform(-40, 840))};
    }

    // Queues a whole tap. With holdFrames at 0 the up follows the down with no frame between them.
    // With no free finger nothing is queued, and run then lets one frame pass.
    void tapAt(eng::Vec2 p, int holdFrames = 1) {
        const int f = freeFinger();
        if (f < 0) return;
        plan_.push_back(touch(Step::Down, p, f));
        if (holdFrames > 0) plan_.push_back(frames(holdFrames));
        plan_.push_back(touch(Step::Up, p, f));
    }
    // False means that the button cannot be pressed now and nothing was queued; callers fall back
    // on waiting.
    bool tapButton(const std::string& image) {
        const auto bs = buttons();
        const Button* b = find(bs, image);
        if (!b) return false;
        tapAt(b->centre, uniform(0, 3));
        return true;
    }
    // With no button to press, it queues a wait instead. The weights are relative: beside two
    // ordinary buttons, the one at 0.15 is chosen in 0.15 of 2.15 draws, about 7%.
    void tapAnyButton() {
        const auto bs = buttons();
        if (bs.empty()) return plan_.push_back(frames(uniform(1, 30)));
        std::vector<double> w;
        for (const Button& b : bs)
            w.push_back(b.image == "PU_4_btn_1.png" ? 0.15 : 1.0);  // rating Yes ends the prompts
        tapAt(bs[pick(w)].centre, uniform(0, 3));
    }

    // --- the board ------------------------------------------------------------------------

    static eng::Vec2 cellCentre(InGameMainLayer* b, int c, int r) {
        // The tile's own box is used, so the point follows where the tile is drawn at this moment.
        if (const Box* t = b->grid[c][r]) {
            const eng::Rect w = t->getWorldBoundingBox();
            return {w.midX(), w.midY()};
        }
        // An emptied cell (the time-up sweep): where a tile of any other cell's size would sit.
        for (const auto& column : b->grid)
            for (const Box* t : column)
                if (t) return b->convertToWorldSpace(b->cellPosition(t, c, r));
        // With no tile left at all, the point comes from the grid's origin and a step of 55:
        // column 2 lies 110 to the right of it.
        return b->convertToWorldSpace({float(b->gridOriginX + 55 * c), float(b->gridOriginY + 55 * r)});
    }

    // A random path of neighbouring tiles of one colour, as long as the board allows.
    std::vector<std::pair<int, int>> sameColourPath(InGameMainLayer* b, int want) {
        // Keeps the longest path of up to twelve tries and stops early once one reaches `want`. It
        // can return fewer tiles, a single one, or none when every start was empty or skipped.
        std::vector<std::pair<int, int>> best;
        for (int attempt = 0; attempt < 12 && int(best.size()) < want; ++attempt) {
            int c = uniform(0, InGameMainLayer::kColumns - 1), r = uniform(0, InGameMainLayer::kVisibleRows - 1);
            const Tile* start = b->round().grid.at(c, r);
            // An empty cell cannot start a path. Four of five starts on a timer are dropped,
            // because each timer used makes the round longer.
            if (!start || (start->powerKind == Tile::kTimer && chance(0.8))) continue;
            const int colour = start->colourId;
            std::vector<std::pair<int, int>> path{{c, r}};
            for (int step = 1; step < want; ++step) {
                std::vector<std::pair<int, int>> next;
                const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& v : d) {
                    const int nc = c + v[0], nr = r + v[1];
                    if (nc < 0 || nc >= InGameMainLayer::kColumns || nr < 0 || nr >= InGameMainLayer::kVisibleRows)
                        continue;
                    const Tile* t = b->round().grid.at(nc, nr);
                    if (!t || t->colourId != colour) continue;
                    // A path does not visit a cell twice, so each step adds a new tile. The bounds
                    // test above must stay ahead of the grid lookup.
                    if (std::find(path.begin(), path.end(), std::make_pair(nc, nr)) != path.end()) continue;
                    next.push_back({nc, nr});
                }
                if (next.empty()) break;
                // Moves c and r on to the chosen neighbour, so the next pass searches from there.
                std::tie(c, r) = next[size_t(uniform(0, int(next.size()) - 1))];
                path.push_back({c, r});
            }
            if (path.size() > best.size()) best = path;
        }
        return best;
    }

    // Queues down, moves and up, with at least one frame before each move and before the up. A
    // single point becomes a short press; no points or no finger queues nothing.
    void dragThrough(const std::vector<eng::Vec2>& points, int finger) {
        if (points.empty() || finger < 0) return;
        plan_.push_back(touch(Step::Down, points.front(), finger));
        for (size_t i = 1; i < points.size(); ++i) {
            plan_.push_back(frames(uniform(1, 3)));
            plan_.push_back(touch(Step::Move, points[i], finger));
        }
        plan_.push_back(frames(uniform(1, 2)));
        plan_.push_back(touch(Step::Up, points.back(), finger));
    }

    // Needs a board. Most cases gather points and leave the drag to the end of the method; the
    // taps and the two-finger case queue their own steps and return.
    void playMove(InGameMainLayer* b) {
        const int finger = freeFinger();
        std::vector<eng::Vec2> pts;
        // The weights add up to 88, so a chain of one colour comes up in 48 of 88 draws, about
        // 55%.
        switch (pick({48, 12, 6, 12, 5, 5})) {
            case 0: {  // a chain of one colour
                for (auto [c, r] : sameColourPath(b, uniform(2, 9))) pts.push_back(cellCentre(b, c, r));
                break;
            }
            case 1: {  // a random walk along rows and columns, sometimes jumping
                int c = uniform(0, 6), r = uniform(0, 7);
                pts.push_back(cellCentre(b, c, r));
                for (int k = uniform(1, 6); k > 0; --k) {
                    if (chance(0.5))
                        c = chance(0.7) ? std::clamp(c + (chance(0.5) ? 1 : -1), 0, 6) : uniform(0, 6);
                    else
                        r = chance(0.7) ? std::clamp(r + (chance(0.5) ? 1 : -1), 0, 7) : uniform(0, 7);
                    pts.push_back(cellCentre(b, c, r));
                }
                break;
            }
            case 2: {  // off the board and perhaps back
                // If no path was found, the drag simply starts at the point off the board. The
                // four ranges below are one for each side of it.
                for (auto [c, r] : sameColourPath(b, uniform(1, 4))) pts.push_back(cellCentre(b, c, r));
                const eng::Vec2 out[] = {{float(uniform(0, 480)), float(uniform(561, 820))},
                                         {float(uniform(-30, 21)), float(uniform(0, 800))},
                                         {float(uniform(460, 510)), float(uniform(0, 800))},
                                         {float(uniform(0, 480)), float(uniform(-30, 66))}};
                pts.push_back(out[uniform(0, 3)]);
                if (chance(0.5)) pts.push_back(cellCentre(b, uniform(0, 6), uniform(0, 7)));
                break;
            }
            case 3: {  // a power tile, tapped
                std::vector<eng::Vec2> power;
                std::vector<double> weights;
                for (int c = 0; c < InGameMainLayer::kColumns; ++c)
                    for (int r = 0; r < InGameMainLayer::kVisibleRows; ++r)
                        if (const Tile* t = b->round().grid.at(c, r);
                            t && t->powerKind != Tile::kPlain && t->powerKind != Tile::kSuper) {
                            power.push_back(cellCentre(b, c, r));
                            // Each timer adds seven seconds; tapping every one makes rounds endless.
                            weights.push_back(t->powerKind == Tile::kTimer ? 0.2 : 1.0);
                        }
                // The largest weight is also the chance of tapping at all. With only timers on the
                // board it is 0.2, so four of five draws wait instead; any other power tile makes
                // it 1. With one timer and one other tile, the timer is then tapped in 0.2 of 1.2
                // draws, one in six.
                if (power.empty() || !chance(*std::max_element(weights.begin(), weights.end())))
                    return plan_.push_back(frames(uniform(1, 20)));
                return tapAt(power[pick(weights)], uniform(0, 2));
            }
            case 4:  // any tile, tapped
                return tapAt(cellCentre(b, uniform(0, 6), uniform(0, 7)), uniform(0, 2));
            default: {  // a second finger comes down during a chain
                for (auto [c, r] : sameColourPath(b, uniform(3, 6))) pts.push_back(cellCentre(b, c, r));
                if (pts.empty() || finger < 0) break;
                dragThrough(pts, finger);
                // Counts back from the end of the plan, so the second finger comes down before
                // some step of it and not after the last up. With 8 steps and `at` = 3 it goes in
                // ahead of index 5.
                const size_t at = size_t(uniform(1, int(plan_.size())));
                auto it = plan_.begin() + long(plan_.size() - std::min(plan_.size(), at));
                const int second = finger + 1 > df::player::kMaxFinger ? -1 : finger + 1;
                if (second >= 0 && !down_.count(second)) {
                    const eng::Vec2 p = chance(0.7) ? cellCentre(b, uniform(0, 6), uniform(0, 7)) : anywhere();
                    // Inserting into a deque invalidates its iterators, so the returned one is
                    // needed to place the up right behind this down.
                    it = plan_.insert(it, touch(Step::Down, p, second));
                    if (chance(0.6)) plan_.insert(it + 1, touch(Step::Up, p, second));  // else lifted later
                }
                return;
            }
        }
        dragThrough(pts, finger);
    }

    // --- what to do next -------------------------------------------------------------------

    void plan() {
        // Fingers left down by an earlier plan come up first.
        if (!down_.empty() && !backgrounded_ && chance(0.5)) {
            // Only half of the plans lift a finger, so the others run with it still held. In the
            // background this is skipped, because hostRealistic would drop the touch.
            const int f = *down_.begin();
            plan_.push_back(touch(Step::Up, anywhere(), f));
            return;
        }
        const Ctx ctx = context();
        // In any running context, about 4.5% of plans ignore the screen: back key, background, a
        // touch anywhere or a host line. Index 4 falls through to the choices by context.
        if (ctx != Ctx::NotStarted && ctx != Ctx::Background) {
            const size_t g = pick({0.7, 0.5, 3, 0.3, 95.5});
            if (g == 0) return plan_.push_back(just(Step::Back));
            if (g == 1) return plan_.push_back(just(Step::Background));
            if (g == 2) return tapAt(anywhere(), uniform(0, 4));
            if (g == 3) {
                const std::string host = chance(0.5) ? "host getVersion " + std::to_string(uniform(1, 3))
                                                     : "host isInternetReachable " + std::to_string(uniform(0, 1));
                return plan_.push_back({Step::Line, 0, 0, 0, 1, host});
            }
        }
        // Decides which of the two sound button images to look for, as the name follows the
        // current setting.
        const bool soundOn = root() && Session::current()->isSoundOn;
        switch (ctx) {
            case Ctx::NotStarted: plan_.push_back(just(Step::Start)); return;
            case Ctx::Background:
                switch (pick({40, 12, 48})) {
                    case 0: return plan_.push_back(frames(uniform(1, 120)));
                    // This does not end the background state: exec clears the flag on Foreground
                    // only, so the next plan still comes from this case.
                    case 1: return plan_.push_back(just(Step::Start));  // the surface comes back first
                    default: return plan_.push_back(just(Step::Foreground));
                }
            case Ctx::Boot: return plan_.push_back(frames(uniform(10, 240)));
            case Ctx::Menu:
                // Index 4 has no case and waits like a button that was not found. This pattern of
                // breaking out to a wait returns in the contexts below.
                switch (pick({45, 5, 6, 5, 15, 6})) {
                    case 0:
                        if (tapButton("Menu_btn_P_1.png")) return;
                        break;
                    case 1:
                        if (tapButton("Menu_btn_I_1.png")) return;
                        break;
                    case 2:
                        if (tapButton(soundOn ? "Menu_btn_SOn_1.png" : "Menu_btn_SOff_1.png")) return;
                        break;
                    case 3: return plan_.push_back(just(Step::Back));
                    case 5: return tapAnyButton();
                    default: break;
                }
                return plan_.push_back(frames(uniform(1, 90)));
            case Ctx::ExitConfirm:
                // Yes is not planned here, but the random tap may still land on it; avoidQuitting
                // moves such a touch away.
                switch (pick({50, 15, 20, 15})) {
                    case 0:
                        if (tapButton("PU_btnN.png")) return;
                        break;
                    case 1: return plan_.push_back(just(Step::Back));
                    case 3: return tapAt(anywhere(), uniform(0, 3));
                    default: break;
                }
                return plan_.push_back(frames(uniform(1, 60)));
            case Ctx::Help:
            case Ctx::RatePrompt:
                switch (pick({65, 15, 20})) {
                    case 0: return tapAnyButton();
                    case 1: return plan_.push_back(just(Step::Back));
                    default: return plan_.push_back(frames(uniform(1, 40)));
                }
            case Ctx::Transit:
                // Moves are tried here too, so touches also reach a board that is not ready for
                // play. board() is tested because this context can fall to the wait.
                switch (pick({60, 15, 10, 5, 5})) {
                    case 1: return tapAt(anywhere(), uniform(0, 5));
                    case 2:
                        if (InGameMainLayer* b = board()) return playMove(b);
                        break;
                    case 3:
                        if (tapButton("ingame_btn_pause_1.png")) return;
                        break;
                    case 4: return plan_.push_back(just(Step::Back));
                    default: break;
                }
                // `pace` must be at least 1, or the upper end of this range would drop below the
                // lower one. At 1 the wait is 5 to 60 frames.
                return plan_.push_back(frames(uniform(5, o_.pace * 60)));
            case Ctx::Play:
                switch (pick({80, 8, 0.7, 0.7})) {
                    case 0:
                        if (chance(0.5)) plan_.push_back(frames(uniform(1, o_.pace * 20)));
                        // context() answers Play only with a board attached, and no command has
                        // run since, so board() is not null here.
                        return playMove(board());
                    case 1: return plan_.push_back(frames(uniform(1, o_.pace * 60)));
                    case 2:
                        if (tapButton("ingame_btn_pause_1.png")) return;
                        break;
                    default: return plan_.push_back(just(Step::Back));
                }
                return plan_.push_back(frames(1));
            case Ctx::Paused:
                // Resuming has half of the weight and leaving the round little, so that most
                // paused rounds go on to their result. Index 5 waits.
                switch (pick({50, 6, 4, 8, 15, 10, 5})) {
                    case 0:
                        if (tapButton("paused_btn_rs_1.png")) return;
                        break;
                    case 1:
                        if (tapButton("paused_btn_rst_1.png")) return;
                        break;
                    case 2:
                        if (tapButton("paused_btn_M_1.png")) return;
                        break;
                    case 3:
                        if (tapButton(soundOn ? "paused_btn_SOn_1.png" : "paused_btn_SOff_1.png")) return;
                        break;
                    case 4: return plan_.push_back(just(Step::Back));
                    case 6: return tapAt(anywhere(), uniform(0, 3));
                    default: break;
                }
                return plan_.push_back(frames(uniform(1, 60)));
            case Ctx::Result:
                switch (pick({55, 35, 4, 3, 3})) {
                    case 0:
                        if (tapButton("gameO_btn_P_1.png")) return;
                        break;
                    case 1:
                        if (tapButton("gameO_btn_menu_1.png")) return;
                        break;
                    case 2:
                        if (tapButton("gameO_btn_fb_1.png")) return;
                        break;
                    case 3: return plan_.push_back(just(Step::Back));
                    default: break;
                }
                return plan_.push_back(frames(uniform(1, 60)));
        }
    }

    // Now and then something else happens in the middle of a plan.
    void inject(Step& next) {
        // An empty queue means that `next` is the plan's last step, so there is no middle left to
        // interrupt.
        if (backgrounded_ || !started_ || plan_.empty()) return;
        // Interrupting only before a move or a wait leaves an injected down and its up side by
        // side, since the up itself is not interrupted.
        if (next.kind != Step::Move && next.kind != Step::Frames) return;
        const size_t g = pick({0.4, 0.3, 1.0, 98.3});
        if (g == 0) {
            // The planned step goes back to the front and runs after the interruption. After a
            // background, the plan's waits still run while its touches are dropped by
            // hostRealistic.
            plan_.push_front(next);
            next = just(Step::Back);
        } else if (g == 1) {
            plan_.push_front(next);
            next = just(Step::Background);
        } else if (g == 2) {
            const int f = freeFinger();
            if (f < 0) return;
            plan_.push_front(next);
            // Both pushes go to the front, so the order becomes down, up, then the interrupted
            // step. The finger is free again before the plan resumes and may be reused by it.
            const eng::Vec2 p = anywhere();
            plan_.push_front(touch(Step::Up, p, f));
            next = touch(Step::Down, p, f);
        }
    }

    // --- running one command -------------------------------------------------------------

    std::string format(const Step& s) const {
        // Finger 0 is left out of the line: "down 240 2" for finger 0, "down 240 2 1" for finger
        // 1.
        auto point = [&](const char* op) {
            std::string l = std::string(op) + " " + std::to_string(s.x) + " " + std::to_string(s.y);
            if (s.finger != 0) l += " " + std::to_string(s.finger);
            return l;
        };
        switch (s.kind) {
            case Step::Frames: return "frames " + std::to_string(s.n);
            case Step::Down: return point("down");
            case Step::Move: return point("move");
            case Step::Up: return point("up");
            case Step::Back: return "back";
            case Step::Background: return "background";
            case Step::Foreground: return "foreground";
            case Step::Start: return "start";
            case Step::Line: return s.line;
        }
        return {};
    }

    // The exit confirmation's Yes quits the game, which would end the run.
    void avoidQuitting(Step& s) const {
        // Only a down is tested. exec calls this before formatting the line, so the script holds
        // the point that was really sent.
        if (s.kind != Step::Down) return;
        for (const Button& b : buttons()) {
            if (b.image != "PU_btnY.png") continue;
            const eng::Rect r = b.world;
            // The 2 pixel border also catches touches that just miss the button's box.
            if (s.x >= r.minX() - 2 && s.x <= r.maxX() + 2 && s.y >= r.minY() - 2 && s.y <= r.maxY() + 2) {
                s.x = 240;
                s.y = 2;
            }
        }
    }

    // Filters steps that no longer fit the fingers and the background state. A plan is made ahead
    // of time, and an interruption can change both before its later steps come up.
    bool hostRealistic(const Step& s) const {
        // An up dropped here leaves its finger in down_; once the game is in the foreground again,
        // a later plan can lift it.
        if (backgrounded_ && (s.kind == Step::Down || s.kind == Step::Move || s.kind == Step::Up)) return false;
        if (s.kind == Step::Down) return !down_.count(s.finger);
        if (s.kind == Step::Move || s.kind == Step::Up) return down_.count(s.finger) > 0;
        if (s.kind == Step::Background) return !backgrounded_;
        if (s.kind == Step::Foreground) return backgrounded_;
        return true;
    }

    // Must run before the command, as afterwards the chain and the tiles under the finger may be
    // gone. Score, coins and layers are read in any state; the board's part needs an attached
    // board.
    Pre snapshot(const Step& s) const {
        Pre p;
        p.score = gm()->currentScore;
        p.roundCoins = gm()->roundCoins;
        p.result = onRoot("GameOverLayer");
        p.prompt = promptShowing();
        if (const Progress* g = progress()) {
            p.timerUsed = g->global_CountTimerUsed;
            p.splashUsed = g->global_CountSplashUsed;
            p.laneClear = g->global_CountLaneClear;
        }
        InGameMainLayer* b = board();
        if (!b) return p;
        p.board = b;
        p.active = gm()->isGameActive;
        const Round& round = b->round();
        p.chainLength = round.chainLength;
        p.tapArmed = round.tapArmed;
        p.insane = round.insaneBonusOn;
        // Only a chain of three or more is cleared when the finger lifts. Its tiles are counted
        // for the super bonus and kept out of tapKinds, while the tiles of a shorter chain can
        // still be tapped.
        const bool chainGoes = p.chainLength > 2;
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kRows; ++r) {
                const Tile* t = round.grid.at(c, r);
                const Box* shown = b->grid[c][r];
                if (!t || !shown) continue;
                if (chainGoes && t->inChain == 1) {
                    if (t->powerKind == Tile::kSuper) ++p.supersInChain;
                    continue;
                }
                if (s.kind != Step::Up) continue;
                // The board sees the point after a round trip through pixels.
                const eng::Rect bb = shown->getBoundingBox();
                const float e = 0.05f;
                // Edges count as inside, so a point on the border between two tiles records both
                // kinds, and check accepts a payment by either.
                if (s.x >= bb.minX() - e && s.x <= bb.maxX() + e && s.y >= bb.minY() - e && s.y <= bb.maxY() + e)
                    p.tapKinds.push_back(t->powerKind);
            }
        }
        return p;
    }

    // Runs one step from filter to checks. The order matters: the line is formatted after its last
    // change, the snapshot precedes the run, and the flags change only after it, so that check
    // sees the new state.
    bool exec(Step s) {
        // Returns success without counting an event or writing a line, so the script holds just
        // the commands that were handed to the player.
        if (!hostRealistic(s)) return true;  // a plan overtaken by events: the host would not send it
        avoidQuitting(s);
        const std::string line = format(s);
        // The line goes through the player's own parser, so whatever runs here can be read back
        // from the script. With no events yet the number passed is 3, the first line below the
        // header.
        const df::player::LineResult parsed = df::player::parseLine(line, int(f_.events + 3));
        if (!parsed.command) return fail("the monkey wrote a line the player refuses: " + line);
        const Pre pre = snapshot(s);
        ++f_.events;
        // Written and flushed before the command runs, so if the process dies in it, the script
        // already ends with that command.
        script_ << line << '\n';
        script_.flush();

        const Player::Outcome outcome = player_->run(*parsed.command);
        if (s.kind == Step::Start) started_ = true;
        if (s.kind == Step::Background) backgrounded_ = true, ++f_.backgrounds;
        if (s.kind == Step::Foreground) backgrounded_ = false;
        if (s.kind == Step::Down) down_.insert(s.finger);
        if (s.kind == Step::Up) down_.erase(s.finger);
        if (outcome == Player::Outcome::Failed) return fail("the player failed: " + player_->error());
        // Nothing the monkey plans should end the game, so an ended player is a failure and not a
        // normal finish.
        if (outcome == Player::Outcome::Ended) return fail("the game quit after '" + line + "'");
        return check(pre, s, line);
    }

    // --- the invariants --------------------------------------------------------------------

    bool check(const Pre& pre, const Step& s, const std::string& line) {
        // Tests in order: a pause, a touch end or an unexplained score change, the grid, the timed
        // tiles, then the store and the nodes. The first broken rule returns at once, so the
        // counters further down are not updated for that command.
        const int score = gm()->currentScore;
        InGameMainLayer* b = board();
        bool touchEnd = false;
        // A step that paused the round (its pause button, the back key, the background) ends
        // the touch in progress as a cancel does: no chain is left for the next touch.
        const bool pausedHere =
            pre.board && pre.board == b && pre.active && Session::current()->isPaused && !gm()->isGameActive;
        // All three traces of a touch must be gone: the chain length, the glow sprites and the
        // active flag.
        if (pausedHere && (b->round().chainLength != 0 || !b->glowSprites.empty() || b->round().touchActive))
            return fail("the pause at '" + line + "' left the touch's chain behind");

        // An up ends a touch only if there was a chain or an armed tap before and neither is left
        // now. Lifting a second finger while the first still holds its chain does not qualify. The
        // same board must be attached on both sides, or the numbers would not belong together.
        if (s.kind == Step::Up && !pausedHere && pre.board && pre.board == b && pre.active &&
            (pre.chainLength > 0 || pre.tapArmed) && b->round().chainLength == 0 && !b->round().tapArmed) {
            touchEnd = true;
            ++f_.touchEnds;
            if (pre.insane) ++f_.insaneTouches;
            const long delta = long(score) - pre.score;
            const long chain = chainValue(pre.chainLength, pre.insane);
            // Paid once, however many super tiles the chain holds. A chain of 5 with one of them
            // gives 500 + 150 = 650, or 1000 + 1500 = 2500 under the insane flag.
            const long super = pre.chainLength > 2 && pre.supersInChain > 0 ? (pre.insane ? 1500 : 150) : 0;
            const long rest = delta - chain - super;
            // What the chain does not explain must come from one tapped power tile. Without an
            // armed tap, any remainder, above or below zero, fails.
            bool ok = rest == 0;
            if (pre.tapArmed && !ok)
                for (int k : pre.tapKinds) ok = ok || payable(k, rest, pre.insane);
            if (!ok) {
                std::ostringstream m;
                m << "score went " << pre.score << " -> " << score << " at '" << line << "': chain of "
                  << pre.chainLength << (pre.insane ? " (insane)" : "") << " gives " << chain << ", super bonus "
                  << super << ", leaving " << rest << " that no tapped tile pays";
                return fail(m.str());
            }
            if (delta != 0) ++f_.scoringTouches;
            if (rest != 0) ++f_.powerPayments;

            const Progress* g = progress();
            // Timers and splash tiles pay no score, as payable accepts only zero for them, so
            // their firing shows in the progress counters alone. The same comparison covers a lane
            // clearer that paid nothing.
            const bool fired = rest > 0 || g->global_CountTimerUsed > pre.timerUsed ||
                               g->global_CountSplashUsed > pre.splashUsed || g->global_CountLaneClear > pre.laneClear;
            const bool success = pre.chainLength > 2 || fired;
            // A colour remover with nothing of its colour left pays nothing and still counts.
            const bool maybe =
                !success && std::count(pre.tapKinds.begin(), pre.tapKinds.end(), int(Tile::kColourRemover));
            // A successful touch earns exactly one coin and any other touch none; with a colour
            // remover under the finger and no other sign of success, both 0 and 1 pass.
            const int coins = gm()->roundCoins - pre.roundCoins;
            if (coins != (success ? 1 : 0) && !(maybe && coins == 1)) {
                return fail("roundCoins went " + std::to_string(pre.roundCoins) + " -> " +
                            std::to_string(gm()->roundCoins) + " at a touch end that was " + (success ? "" : "not ") +
                            "successful ('" + line + "')");
            }
        } else if (score != pre.score && score != 0) {
            // Outside a touch end the score may stay as it is or drop to 0, the only change that
            // is accepted there.
            return fail("score went " + std::to_string(pre.score) + " -> " + std::to_string(score) + " at '" + line +
                        "', which is no touch end");
        }

        if (b) {
            // While the board is in transit its cells may be empty, so the grid is examined only
            // in play or right after a touch end.
            if (touchEnd || (gm()->isGameActive && Session::current()->isGameRunning && b->isTouchEnabled())) {
                if (std::string why = gridProblem(b, touchEnd); !why.empty())
                    return fail(why + (touchEnd ? " after the touch end '" : " after '") + line + "'");
            }
            // Counted by kind on the round's own grid, in every state of the board and over all
            // rows, the spawn row included.
            int timed[32] = {};
            for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
                for (int r = 0; r < InGameMainLayer::kRows; ++r) {
                    const Tile* t = b->round().grid.at(c, r);
                    if (t && isTimedKind(t->powerKind) && ++timed[t->powerKind] > 1)
                        return fail("two timed power tiles of kind " + std::to_string(t->powerKind) + " after '" +
                                    line + "'");
                }
            }
        }

        // Counts the moment the layer appears, so a result screen that stays up over many commands
        // adds one round. The loop in run stops by this figure.
        if (!pre.result && onRoot("GameOverLayer")) ++f_.rounds;
        if (!pre.prompt && promptShowing()) ++f_.ratingPrompts;
        if (!checkStore(line)) return false;
        return checkNodes(s, line);
    }

    // Returns the first mismatch between the shown boxes and the round's tiles as text, or an
    // empty string when they agree. `spawnHidden` adds the demand that the spawn row is not
    // visible.
    static std::string gridProblem(InGameMainLayer* b, bool spawnHidden) {
        std::set<const Box*> seen;
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kRows; ++r) {
                const Box* t = b->grid[c][r];
                const Tile* held = b->round().grid.at(c, r);
                const std::string cell = "cell (" + std::to_string(c) + "," + std::to_string(r) + ")";
                if (!t || !held) return cell + (t ? " is empty in the round" : " is empty");
                if (t->kind() != held->kind) return cell + " shows another kind than the round holds";
                if (t->getParent() != b) return cell + " holds a tile that is not on the board";
                // A set of the pointers met so far exposes one tile sitting in two cells.
                if (!seen.insert(t).second) return cell + " holds a tile that is in another cell too";
                if (spawnHidden && r == InGameMainLayer::kSpawnRow && t->isVisible())
                    return "the spawn row's " + cell + " is showing";
            }
        }
        size_t boxes = 0;
        for (const eng::Node* n : b->getChildren()) boxes += dynamic_cast<const Box*>(n) ? 1 : 0;
        // Each cell has shown its own tile by now, so a higher count means tiles left on the board
        // that belong to no cell.
        if (boxes != seen.size())
            return std::to_string(boxes) + " tiles on a board of " + std::to_string(seen.size()) + " cells";
        return {};
    }

    // Loads the saved file into a separate store and compares it with the game's store, then with
    // the mirrors in Progress. Comparing all three shows whether a write left any of them behind.
    bool checkStore(const std::string& line) {
        const std::string bytes = readBytes(dataDir_ / "progress.store");
        // Most of the work is skipped while the bytes are unchanged, so the comparison is made
        // only after a command that changed the file.
        if (bytes == lastStore_) return true;
        lastStore_ = bytes;
        ++f_.storeWrites;
        eng::KeyValueStore disk(dataDir_.string());
        if (!disk.lastError().empty()) return fail("the store on disk did not load cleanly: " + disk.lastError());
        std::string which;
        if (!sameEntries(disk.entries(), eng::userDefault()->entries(), which))
            return fail("after '" + line + "' the store on disk and the game's store differ at \"" + which + "\"");
        const Progress* g = progress();
        // Without a root layer there are no mirrors to compare with, so the disk against the
        // game's store is all that is tested.
        if (!g) return true;
        const int rounds = disk.getInteger("GameRounds", -1);
        // A first run stores 0 rounds while its mirror already says 1.
        if (rounds != g->global_GameRounds && !(rounds == 0 && g->global_GameRounds == 1))
            return fail("after '" + line + "' GameRounds on disk is " + std::to_string(rounds) + ", its mirror " +
                        std::to_string(g->global_GameRounds));
        for (const char* key : kMirroredInts) {
            // -1 stands in for a missing key, so an absent entry is reported unless its mirror
            // happens to be -1 too.
            const int stored = disk.getInteger(key, -1);
            if (stored != mirrorOf(g, key))
                return fail("after '" + line + "' " + key + " on disk is " + std::to_string(stored) + ", its mirror " +
                            std::to_string(mirrorOf(g, key)));
        }
        // The default is the opposite of the mirror, so a missing key counts as a difference.
        if (disk.getBool("InfiniteLife", !g->global_InfiniteLife) != g->global_InfiniteLife)
            return fail("after '" + line + "' InfiniteLife on disk differs from its mirror");
        // The mirror's fraction is cut off before comparing: 12.9 matches a stored 12. A store
        // without the key passes.
        if (disk.contains("StartTime") && disk.getInteger("StartTime", -1) != int(std::trunc(g->global_StartTime)))
            return fail("after '" + line + "' StartTime on disk differs from its mirror");
        return true;
    }

    // At the bare menu, with the deferred releases of the last frame drained, exactly the
    // nodes of the first menu are alive.
    bool checkNodes(const Step& s, const std::string& line) {
        // Other kinds of step pass untested, as the deferred releases are drained only by running
        // frames, and a count taken sooner could include nodes about to go.
        if (s.kind != Step::Frames || context() != Ctx::Menu || !eng::Director::get()->isAnimating()) return true;
        // Another child of the root or an open popup would add nodes of its own, so only the bare
        // menu is measured.
        if (root()->getChildrenCount() != 1 || gm()->isPopupOpen) return true;
        std::vector<std::string> sig;
        typeSignature(root()->getParent(), sig);
        std::sort(sig.begin(), sig.end());
        const size_t live = eng::Node::liveNodes();
        // The first bare menu sets the reference for the rest of the run; nothing is judged on
        // that visit.
        if (baselineSignature_.empty()) {
            baselineSignature_ = sig;
            baselineNodes_ = live;
            return true;
        }
        // A tree made of other types may rightly have another count, so it is skipped and not
        // failed. With equal types, a different number of live nodes means that the difference
        // lies outside this tree.
        if (sig != baselineSignature_) return true;
        ++f_.menuChecks;
        if (live != baselineNodes_)
            return fail("back at the menu after '" + line + "' " + std::to_string(live) + " nodes are alive, " +
                        std::to_string(baselineNodes_) + " at the first menu");
        return true;
    }

    const Options o_;
    Figures& f_;
    std::mt19937_64 rng_;
    // Must stay declared before null_, whose constructor takes its address.
    NullBuffer nullBuffer_;
    std::ostream null_;
    fs::path dataDir_;
    std::ofstream script_;
    // Declared after the stream it writes to; the destructor also resets it explicitly before the
    // data folder is removed.
    std::unique_ptr<Player> player_;
    std::deque<Step> plan_;
    // Fingers that the player has been told are down. Only exec changes it, so it reflects what
    // was sent and not what is planned.
    std::set<int> down_;
    bool started_ = false;
    bool backgrounded_ = false;
    std::string lastStore_;
    std::vector<std::string> baselineSignature_;
    size_t baselineNodes_ = 0;
    std::string failure_;
};

}  // namespace

// Runs one monkey from start to end. The figures are updated as it goes, so after a failure they
// still show how far it came.
bool run(const Options& options, Figures& figures, std::string& failure, std::string* finalDump) {
    Monkey m(options, figures);
    if (!m.run(failure)) return false;
    if (finalDump) {
        // The dump passes through exec like any other command, so it lands at the end of the
        // script and is checked. The player's own output is discarded, so the text for the caller
        // is taken from the state directly, while the monkey still keeps the player alive.
        if (!m.finish("dump")) {
            failure = m.failureText();
            return false;
        }
        *finalDump = df::player::jsonLine(df::player::dumpState());
    }
    return true;
}

}  // namespace soak
