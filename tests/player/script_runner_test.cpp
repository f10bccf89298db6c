// The script runner's meaning of a line, the same for every player: here with a bare
// target that only starts the game and steps frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "df_headless/runtime.h"
#include "script/script.h"
#include "script/script_runner.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

using namespace df::player;

namespace {

// Runs script lines through the real parser and runner against a live headless game, then reads
// the session to see what they changed. A line goes from the fixture's run() to the parser, then
// to the runner, which acts on the game through this target. The target does real work only for
// starting and stepping frames; its host and print hooks are empty and it never reports itself
// finished. Lines that need the root layer work only after a start line.
class BareTarget : public ScriptTarget {
public:
    explicit BareTarget(df::headless::Runtime& rt) : rt_(rt) {}
    void start() override { shellSurfaceCreated(480, 800); }
    void frames(long long n) override { rt_.frames(static_cast<int>(n)); }
    bool finished() const override { return false; }
    void hostVersion(int) override {}
    void hostReachable(bool) override {}
    void hostTime(long long) override {}
    void hostMissing(const std::string&) override {}
    void print(const Json&) override {}

private:
    df::headless::Runtime& rt_;
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "df-runner-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer, so tmpl holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        const char* assets = std::getenv("DF_ASSETS");
        // Built from the bottom up: the target keeps a reference to the runtime, and the runner is
        // made on the target.
        runtime_ = std::make_unique<df::headless::Runtime>(
            df::headless::RuntimeOptions{480, 800, 1700000000, assets ? assets : "", dir_});
        target_ = std::make_unique<BareTarget>(*runtime_);
        runner_ = std::make_unique<ScriptRunner>(*target_);
    }
    void TearDown() override {
        // A test that never ran start has no scene to shut down. The shutdown comes before the
        // runtime goes, and the objects are then released in the reverse order of their making.
        if (GameScene::sharedScene()) shellShutdown();
        runner_.reset();
        target_.reset();
        runtime_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScriptRunner::Outcome run(const std::string& line, int number = 1) {
        const LineResult r = parseLine(line, number);
        EXPECT_TRUE(r.command) << line;
        // A line that does not parse also comes back as Failed, but the expectation above has
        // already reported it, so it can't pass for a refusal by the runner.
        return r.command ? runner_->run(*r.command) : ScriptRunner::Outcome::Failed;
    }
    std::unique_ptr<ScriptRunner> runner_;

private:
    std::string dir_;
    std::unique_ptr<df::headless::Runtime> runtime_;
    std::unique_ptr<BareTarget> target_;
};

TEST_F(ScriptRunnerTest, BonusSetsEachSwitchOfTheRootLayer) {
    ASSERT_EQ(run("start"), ScriptRunner::Outcome::Continue);
    ASSERT_EQ(run("advance 7.1"), ScriptRunner::Outcome::Continue);
    ASSERT_NE(GameScene::sharedScene(), nullptr);
    PowerUpSwitches* root = &Session::current()->switches;
    const struct {
        const char* word;
        bool PowerUpSwitches::*field;
    } switches[] = {{"timer", &PowerUpSwitches::timerBonusOn},
                    {"splash", &PowerUpSwitches::splashBonusOn},
                    {"star", &PowerUpSwitches::starBonusOn},
                    {"remover", &PowerUpSwitches::destroyerBonusOn}};
    for (const auto& s : switches) {
        // On, off, on makes the switch really change whatever it held at first. It also leaves it
        // on, so the later words are tried with earlier switches already set.
        for (const bool on : {true, false, true}) {
            const bool others[] = {root->timerBonusOn, root->splashBonusOn, root->starBonusOn, root->destroyerBonusOn};
            EXPECT_EQ(run(std::string("bonus ") + s.word + (on ? " on" : " off")), ScriptRunner::Outcome::Continue);
            EXPECT_EQ(root->*s.field, on) << s.word;
            const bool after[] = {root->timerBonusOn, root->splashBonusOn, root->starBonusOn, root->destroyerBonusOn};
            for (size_t i = 0; i < 4; ++i) {
                // Index i means the same switch in the table and in both snapshots, so the three
                // must keep the order timer, splash, star, remover.
                if (switches[i].field != s.field) {
                    EXPECT_EQ(after[i], others[i]) << s.word << " moved " << i;
                }
            }
        }
    }
}

TEST_F(ScriptRunnerTest, BonusBeforeStartIsABadLine) {
    // The number 4 is passed in by hand to show that a failure at run time names the command's own
    // line.
    EXPECT_EQ(run("bonus splash on", 4), ScriptRunner::Outcome::Failed);
    EXPECT_EQ(runner_->error(), "line 4: bonus splash needs the root layer: run start first");
}

}  // namespace
