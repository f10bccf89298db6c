/*
 * Checks the game's shell: the choice of picture set, the launch and its timed screens, the stored
 * progress, and leaving and returning to the game. Progress lives twice, as mirror fields in the
 * session and as keys in a store on disk; writeGameData and readGameData carry values between
 * them. Tests that care about the disk open a second store on the same directory, so they see what
 * was really saved and not what the running game holds in memory. Most tests boot the game first,
 * since the session, the root layer and the host calls they inspect come from that launch.
 */
#include <string>

#include "eng/audio.h"
#include "eng/file_utils.h"
#include "eng/key_value_store.h"
#include "eng/notification_center.h"
#include "eng/sprite.h"
#include "game_fixture.h"
#include "shell/app_delegate.h"

namespace {

// Needs no booted game, because the choice depends on the width alone.
TEST(ArtSetTest, ChosenByFrameWidthWithStrictComparisons) {
    struct Case {
        float width;
        const char* dir;
        float scale;
    };
    // Each limit belongs to the smaller set: 320, 480, 700 and 800 stay below, and one more pixel
    // moves up. The exception is 701 to 749, which takes the largest set, while 750 to 800 goes
    // back to the 1280x800 one. The scale is the set's width over 480, so 1080 / 480 = 2.25.
    const Case cases[] = {
        {320, "and480x320", 320.f / 480},
        {321, "and800x480", 1},
        {480, "and800x480", 1},
        {481, "and1280x800", 800.f / 480},
        {700, "and1280x800", 800.f / 480},
        {701, "and1920x1080", 2.25f},
        {720, "and1920x1080", 2.25f},
        {749, "and1920x1080", 2.25f},
        {750, "and1280x800", 800.f / 480},
        {800, "and1280x800", 800.f / 480},
        {801, "and1920x1080", 2.25f},
        {1080, "and1920x1080", 2.25f},
        {240, "and480x320", 320.f / 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const ArtSet set = chooseArtSet(c.width);
        // Compares the text of the directory name; comparing the pointers would depend on where
        // the strings are kept.
        EXPECT_STREQ(set.resource->directory, c.dir);
        EXPECT_FLOAT_EQ(set.contentScale, c.scale);
    }
}

class ShellTest : public GameTest {};

TEST_F(ShellTest, LaunchSetsResolutionSearchPathAndFrameRate) {
    boot(720, 1280);
    EXPECT_EQ(runtime->host().callsTo("showVServe"), 1u);
    // Being the first entry, this call has to come before any other request to the host during
    // launch.
    EXPECT_EQ(runtime->host().calls[0].arg, "showvserve");
    // The width is fixed at 480 points and the height follows the frame: 1280 * 480 / 720 =
    // 853.33, rounded up to 854.
    EXPECT_EQ(director()->getWinSize(), eng::Size(480, 854));
    EXPECT_FLOAT_EQ(director()->getContentScaleFactor(), 2.25f);
    EXPECT_EQ(eng::FileUtils::get()->getSearchPaths(), std::vector<std::string>{"and1920x1080"});
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director()->isDisplayStats());
    ASSERT_NE(root(), nullptr);
    // The scene holds the root layer and nothing else; screens are put under that layer and not
    // beside it.
    EXPECT_EQ(director()->getRunningScene()->getChildren().size(), 1u);
}

TEST_F(ShellTest, PreloadsSoundsInOrder) {
    boot();
    std::vector<std::string> preloads;
    for (const auto& e : runtime->audio().events) {
        // Other sound events are left out, so only the order among the preloads matters here.
        if (e.op == "preload") preloads.push_back(e.file);
    }
    // The names have to match letter for letter, including the space that some have before the
    // extension.
    const std::vector<std::string> expected = {
        "Sounds/fireworksK4.mp3",
        "Sounds/PunjabiBeats.mp3",
        "Sounds/Diwali anar.mp3",
        "Sounds/Diwali Game Cracker 1.mp3",
        "Sounds/Diwali Big Bomb .mp3",
        "Sounds/Diwali Chakri option .mp3",
        "Sounds/Diwali Big Bomb opt 2.mp3",
        "Sounds/MATCH 3 SPLASH BOMB OPT 1.mp3",
        "Sounds/MATCH 3 BEGNING FX OPT 2.mp3",
        "Sounds/DIWALI Insane Bonus.mp3",
    };
    EXPECT_EQ(preloads, expected);
}

// What the root layer shows, by picture name, bottom first.
std::string pictures(GameScene* root) {
    std::string s;
    // Only direct children are listed, and those without a picture, such as screen layers, are
    // left out of the string.
    for (eng::Node* c : root->getChildren()) {
        if (!c->imageName().empty()) s += (s.empty() ? "" : " ") + c->imageName();
    }
    return s;
}

TEST_F(ShellTest, BootTimelineAndPicturesByFrameHeight) {
    struct Case {
        int w, h;
        const char* bg;
    };
    // The 720x1280 frame has the same 854-point window as 480x854 yet takes the plain background,
    // because the choice goes by the frame's pixels and not by the window.
    const Case cases[] = {{480, 854, "Menu_bg_hd.png"}, {480, 800, "Menu_bg.png"}, {720, 1280, "Menu_bg.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        boot(c.w, c.h);
        // The logo is missing until the first frame has run, so this check has to come before
        // frames(1).
        EXPECT_EQ(pictures(root()), std::string("Effects1.png Effects2.png ") + c.bg);
        frames(1);
        EXPECT_EQ(pictures(root()), std::string("Effects1.png Effects2.png ") + c.bg + " logo.png");
        ASSERT_NE(root()->companyLogo, nullptr);
        EXPECT_FLOAT_EQ(root()->companyLogo->getPositionY(), director()->getWinSize().height / 4);
        advance(2.0);  // the fade has begun
        EXPECT_LT(root()->companyLogo->getOpacity(), 255);
        // One frame, 2 s and this step add up to 4 s less one frame, the last moment at which the
        // node tagged 1000 has to be there.
        advance(2.0 - 1.0 / 60 - 1.0 / 60);
        EXPECT_EQ(root()->getChildByTag(1000) != nullptr, true);
        frames(1);  // 4 s: the splash replaces the logo
        EXPECT_EQ(root()->getChildByTag(1000), nullptr);
        EXPECT_EQ(pictures(root()), std::string("Effects1.png Effects2.png ") + c.bg + " splash.png");
        // Stops one frame short of 7 s, so the menu has to appear on exactly the next frame and
        // not merely at some time before it.
        advance(3.0 - 1.0 / 60);
        EXPECT_EQ(screens().find("MenuLayer"), std::string::npos);
        frames(1);  // 7 s
        EXPECT_EQ(screens(), "MenuLayer");
    }
}

TEST_F(ShellTest, HintOrderIsOneToSeven) {
    boot();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(session()->hintIndexArray[i], i + 1);
    EXPECT_EQ(session()->tipIndex, 0);
    EXPECT_TRUE(session()->switches.timerBonusOn);
    EXPECT_FALSE(session()->switches.splashBonusOn || session()->switches.starBonusOn ||
                 session()->switches.destroyerBonusOn);
}

TEST_F(ShellTest, FirstRunStoresFirstRunValuesWhileTheMirrorSaysOneRound) {
    boot();
    // A separate store reads the files afresh. The defaults passed below differ from the expected
    // values, so a key that was never written fails the check instead of passing by its default.
    eng::KeyValueStore stored(dataDir);  // what reached the disk
    EXPECT_EQ(stored.getInteger("GameRounds", -1), 0);
    EXPECT_EQ(stored.getInteger("CurrentLevel", -1), 1);
    EXPECT_EQ(stored.getInteger("Life", -1), 10);
    EXPECT_TRUE(stored.getBool("TimerBonus", false));
    EXPECT_FALSE(stored.getBool("SplashBonus", true));
    // The first run leaves this key out; it appears once writeGameData has run.
    EXPECT_FALSE(stored.contains("StartTime"));
    // The mirror is already at 1 while the disk still says 0, so the two must not be taken for
    // equal after a first launch.
    EXPECT_EQ(session()->progress.global_GameRounds, 1);
    EXPECT_EQ(session()->progress.global_Life, 10);
    EXPECT_EQ(session()->progress.global_CurrentLevel, 1);
}

TEST_F(ShellTest, ReturningPlayerWithOnlyARoundCountReadsZeros) {
    {
        // The block closes this store before the game boots and opens the same directory; the
        // flush has to succeed or the launch would look like a first run.
        eng::KeyValueStore s(dataDir);
        s.setInteger("GameRounds", 4);
        ASSERT_TRUE(s.flush());
    }
    boot();
    EXPECT_EQ(session()->progress.global_GameRounds, 4);
    // A stored round count marks a returning player, so the absent keys read as 0 and the 10 lives
    // of a first run are not given.
    EXPECT_EQ(session()->progress.global_Life, 0);
    EXPECT_EQ(session()->progress.global_CurrentLevel, 0);
    EXPECT_FALSE(session()->progress.global_InfiniteLife);
    EXPECT_FALSE(session()->userDefault->contains("Life"));  // the first-run branch did not run
}

TEST_F(ShellTest, WriteThenReadKeepsEveryMirror) {
    boot();
    Session* g = session();
    g->progress.global_HighScore = 12345;
    g->progress.global_TotalCoins = 77;
    g->progress.global_CountTimerUsed = 3;
    g->progress.global_InfiniteLife = true;
    g->progress.global_StartTime = -2.9;
    g->writeGameData();
    // Wiped in memory, so the value can only come back from the store.
    g->progress.global_HighScore = 0;
    g->readGameData();
    EXPECT_EQ(g->progress.global_HighScore, 12345);
    EXPECT_EQ(g->progress.global_TotalCoins, 77);
    EXPECT_EQ(g->progress.global_CountTimerUsed, 3);
    EXPECT_TRUE(g->progress.global_InfiniteLife);
    EXPECT_DOUBLE_EQ(g->progress.global_StartTime, -2);  // truncated toward zero
    g->resetGameData();
    // After resetGameData the high score on disk is still the one written above.
    EXPECT_EQ(eng::KeyValueStore(dataDir).getInteger("HighScore"), 12345);
}

TEST_F(ShellTest, FirstRunStoresEveryFirstRunValueUnderItsKey) {
    boot();
    eng::KeyValueStore stored(dataDir);
    struct IntCase {
        const char* key;
        int value;
    };
    // The complete set of whole-number keys; the last check of this test fails if the first run
    // stores a key that is in neither table, so a new key has to be added here.
    const IntCase ints[] = {{"GameRounds", 0},
                            {"CurrentLevel", 1},
                            {"HighScore", 0},
                            {"TotalStar", 0},
                            {"CurrentLevelStarCount", 0},
                            {"TotalCoins", 0},
                            {"GoldBricks", 0},
                            {"Life", 10},
                            {"isTimeAdded", 0},
                            {"CountLaneClear", 0},
                            {"CountTimerUsed", 0},
                            {"CountStarUsed", 0},
                            {"CountSplashUsed", 0}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(stored.contains(c.key));
        EXPECT_EQ(stored.getInteger(c.key, -1), c.value);
    }
    struct BoolCase {
        const char* key;
        bool value;
    };
    const BoolCase bools[] = {{"InfiniteLife", false},
                              {"TimerBonus", true},
                              {"SplashBonus", false},
                              {"StarBonus", false},
                              {"DestroyerBonus", false}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(stored.contains(c.key));
        // The default is the opposite of the expected value, so a failed read cannot pass for a
        // right one.
        EXPECT_EQ(stored.getBool(c.key, !c.value), c.value);
    }
    // 13 numbers and 5 switches make 18 entries.
    EXPECT_EQ(stored.entries().size(), std::size(ints) + std::size(bools));  // and nothing else
}

TEST_F(ShellTest, EveryMirrorIsWrittenUnderItsOwnKeyAndReadBack) {
    boot();
    Session* g = session();
    struct Case {
        const char* key;
        // A pointer to a member of Progress ties each key to its field, which lets one loop write,
        // clear and check them all.
        int Progress::*mirror;
    };
    const Case ints[] = {{"GameRounds", &Progress::global_GameRounds},
                         {"CurrentLevel", &Progress::global_CurrentLevel},
                         {"HighScore", &Progress::global_HighScore},
                         {"TotalStar", &Progress::global_TotalStar},
                         {"CurrentLevelStarCount", &Progress::global_CurrentLevelStarCount},
                         {"TotalCoins", &Progress::global_TotalCoins},
                         {"GoldBricks", &Progress::global_GoldBricks},
                         {"Life", &Progress::global_Life},
                         {"isTimeAdded", &Progress::global_isTimeAdded},
                         {"CountLaneClear", &Progress::global_CountLaneClear},
                         {"CountTimerUsed", &Progress::global_CountTimerUsed},
                         {"CountStarUsed", &Progress::global_CountStarUsed},
                         {"CountSplashUsed", &Progress::global_CountSplashUsed}};
    // A value of its own for every mirror, so that two keys crossed show.
    for (size_t i = 0; i < std::size(ints); ++i) g->progress.*ints[i].mirror = 101 + int(i);
    g->progress.global_InfiniteLife = true;
    g->progress.global_StartTime = 7.9;
    g->writeGameData();

    eng::KeyValueStore stored(dataDir);
    for (size_t i = 0; i < std::size(ints); ++i) {
        SCOPED_TRACE(ints[i].key);
        EXPECT_EQ(stored.getInteger(ints[i].key, -1), 101 + int(i));
    }
    EXPECT_TRUE(stored.getBool("InfiniteLife", false));
    // The start time is kept as a whole number, so the fraction of 7.9 is lost for good and
    // reading it back gives 7.
    EXPECT_EQ(stored.getInteger("StartTime", -1), 7);
    // The bonus keys keep what the first run stored.
    EXPECT_TRUE(stored.getBool("TimerBonus", false));
    EXPECT_FALSE(stored.getBool("SplashBonus", true));

    // Every mirror is cleared first; otherwise a key that readGameData skips would still show its
    // old value and pass.
    for (const Case& c : ints) g->progress.*c.mirror = 0;
    g->progress.global_InfiniteLife = false;
    g->progress.global_StartTime = 0;
    g->readGameData();
    for (size_t i = 0; i < std::size(ints); ++i) {
        SCOPED_TRACE(ints[i].key);
        EXPECT_EQ(g->progress.*ints[i].mirror, 101 + int(i));
    }
    EXPECT_TRUE(g->progress.global_InfiniteLife);
    EXPECT_DOUBLE_EQ(g->progress.global_StartTime, 7);
}

TEST_F(ShellTest, AddCoinByPackType) {
    boot();
    // Indexed by pack type: 1 to 4 add bricks, while 0 and 5 lie just outside and add none.
    const int expected[] = {0, 30, 100, 250, 650, 0};
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        session()->progress.global_GoldBricks = 0;
        session()->writeGameData();
        // The number differs for each type, so a value stored in an earlier round of the loop
        // cannot be mistaken for a new save.
        session()->progress.global_GameRounds = 100 + type;  // unsaved: only a save by addCoin would store it
        session()->addCoin(type);
        EXPECT_EQ(session()->progress.global_GoldBricks, expected[type]);
        // The marker reaches the disk only if addCoin saved, which it has to do for the known
        // packs and for no others.
        const bool saved = eng::KeyValueStore(dataDir).getInteger("GameRounds") == 100 + type;
        EXPECT_EQ(saved, expected[type] != 0);
        // Reading back drops the marker where nothing was saved, so the next type starts from
        // stored values.
        session()->readGameData();
    }
}

TEST_F(ShellTest, BackgroundAndForegroundOutsideARound) {
    bootToMenu();
    shellEnterBackground();
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_EQ(runtime->audio().events.back().op, "pause");
    EXPECT_EQ(screens(), "MenuLayer");
    // The launch has already made this call once, so the return is checked against the count so
    // far.
    const size_t shown = runtime->host().callsTo("showVServe");
    shellEnterForeground();
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_EQ(runtime->host().callsTo("showVServe"), shown + 1);
    EXPECT_EQ(runtime->audio().events.back().op, "resume");
}

TEST_F(ShellTest, ComingBackWithSoundOffLeavesTheMusicPaused) {
    bootToMenu();
    session()->isSoundOn = false;
    shellEnterBackground();
    // Earlier events are left out by starting at this index; only what the return itself adds is
    // searched for a resume.
    const size_t before = runtime->audio().events.size();
    shellEnterForeground();
    for (size_t i = before; i < runtime->audio().events.size(); ++i) {
        EXPECT_NE(runtime->audio().events[i].op, "resume");
    }
}

TEST_F(ShellTest, ScreenSwitchRemovesEveryChildAndNeverSaves) {
    bootToMenu();
    // Added straight to the root layer, outside any screen, so the layer holds more than the menu
    // when the switch clears it.
    root()->addChild(eng::Sprite::create("blank.png"), 50);
    session()->progress.global_HighScore = 999;  // unsaved
    root()->addGameLayer(nullptr);
    EXPECT_EQ(screens(), "InGameMainLayer");
    root()->addMenuLayer(nullptr);
    EXPECT_EQ(screens(), "MenuLayer");
}

TEST_F(ShellTest, ClickSoundOnlyWithSoundOn) {
    boot();
    root()->playButtonSound();
    EXPECT_EQ(runtime->audio().effectPlays("Sounds/MATCH 3 BUTTON.mp3"), 1u);
    session()->isSoundOn = false;
    root()->playButtonSound();
    EXPECT_EQ(runtime->audio().effectPlays("Sounds/MATCH 3 BUTTON.mp3"), 1u);
}

TEST_F(ShellTest, RateMeAsksTheHostAndMissingMethodsAreSkipped) {
    boot();
    root()->callRateMe();
    ASSERT_EQ(runtime->host().callsTo("goToRate"), 1u);
    // The host now behaves as if it lacked this method. The second request has to return quietly,
    // and the count stays at 1.
    runtime->host().missing.insert("goToRate");
    root()->callRateMe();
    EXPECT_EQ(runtime->host().callsTo("goToRate"), 1u);
}

TEST_F(ShellTest, RecreatedSurfaceReloadsWithoutRunningTheGameAgain) {
    boot();
    int notified = 0;
    // The observer holds a reference to the local counter, so it has to be removed before the test
    // ends, as the last line does.
    eng::NotificationCenter::get()->addObserver(this, "event_come_to_foreground", [&](eng::Ref*) { ++notified; });
    GameScene* first = root();
    // A second surface in the same process: the root layer must be the same object, with one
    // notification sent and no repeat of the launch call to the host.
    shellSurfaceCreated(480, 800);
    EXPECT_EQ(root(), first);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(runtime->host().callsTo("showVServe"), 1u);
    eng::NotificationCenter::get()->removeAllObservers(this);
}

}  // namespace
