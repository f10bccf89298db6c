// Two games in one process, each on its own engine context with its own session: neither
// sees the other's screens, records or draws, and one can end while the other plays on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "board/in_game_main_layer.h"
#include "df_headless/runtime.h"
#include "eng/context.h"
#include "game_fixture.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

namespace {

// One game on a headless host of its own; every call makes its context current first.
class Game {
public:
    Game(const std::string& dataDir, long long clock) {
        df::headless::RuntimeOptions o;
        o.clockStart = clock;
        o.assetsRoot = std::getenv("DF_ASSETS") ? std::getenv("DF_ASSETS") : "";
        o.dataDir = dataDir;
        runtime_ = std::make_unique<df::headless::Runtime>(o);
        context_ = eng::currentContext();
        shellSurfaceCreated(480, 800);
    }
    ~Game() { end(); }
    void end() {
        if (!runtime_) return;
        use();
        shellShutdown();
        runtime_.reset();
    }
    Game& use() {
        eng::setCurrentContext(context_);
        return *this;
    }
    void advance(double s) { use().runtime_->advance(s); }
    // Menu Play, then the board up to "go".
    void play() {
        use();
        MySingleton::sharedGameManager()->isGameActive = true;
        GameScene::sharedScene()->addGameLayer(nullptr);
        for (int i = 0; i < 600 && !(board() && board()->isTouchEnabled()); ++i) runtime_->frames(1);
    }
    InGameMainLayer* board() { return use(), InGameMainLayer::sharedScene(); }
    Session* session() { return use(), Session::current(); }

private:
    std::unique_ptr<df::headless::Runtime> runtime_;
    eng::Context* context_ = nullptr;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::string* dir : {&dirA, &dirB}) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "df-session-XXXXXX").string();
            ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
            *dir = tmpl;
        }
    }
    void TearDown() override {
        for (const std::string& dir : {dirA, dirB}) std::filesystem::remove_all(dir);
    }
    std::string dirA, dirB;
};

TEST_F(SessionTest, TwoGamesInOneProcessKeepTheirOwnState) {
    Game a(dirA, 1700000000);
    Game b(dirB, 1234567890);
    Session* sessionA = a.session();
    Session* sessionB = b.session();
    ASSERT_NE(sessionA, nullptr);
    ASSERT_NE(sessionB, nullptr);
    EXPECT_NE(sessionA, sessionB);

    a.advance(7.1);
    b.advance(7.1);
    a.play();
    ASSERT_TRUE(a.board() && a.board()->isTouchEnabled());
    // A's generator as B starts drawing its own board.
    const Random48 aDraws = sessionA->random;
    b.play();
    ASSERT_TRUE(b.board() && b.board()->isTouchEnabled());
    EXPECT_NE(a.board(), b.board());

    Random48 expected = aDraws;
    EXPECT_EQ(a.session()->random.next(), expected.next()) << "B's board drew from A's generator";

    // Each design accessor answers the game whose context is current.
    a.use();
    GameScene* rootA = GameScene::sharedScene();
    MySingleton::sharedGameManager()->isGameActive = false;
    MySingleton::sharedGameManager()->currentScore = 4321;
    b.use();
    EXPECT_NE(GameScene::sharedScene(), rootA);
    EXPECT_TRUE(MySingleton::sharedGameManager()->isGameActive);
    EXPECT_EQ(MySingleton::sharedGameManager()->currentScore, 0);

    // A ends; B's round goes on ticking.
    a.end();
    EXPECT_EQ(Session::current(), nullptr);
    const int before = b.board()->round().elapsedSeconds;
    b.advance(2.0);
    EXPECT_EQ(b.board()->round().elapsedSeconds, before + 2);
    EXPECT_EQ(b.session(), sessionB);
}

}  // namespace
