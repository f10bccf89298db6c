// The saved progress on a store of its own, with no engine context: the first run, a store
// with progress, and the round trip of every mirror.
#include "model/progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "eng/context.h"
#include "eng/key_value_store.h"

namespace {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "df-progress-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        EXPECT_EQ(eng::currentContext(), nullptr) << "the model made an engine context";
    }
    // The progress as a launch reads it from the folder's store.
    Progress read() {
        eng::KeyValueStore store(dir);
        Progress p;
        p.read(store);
        return p;
    }
    std::string dir;
};

TEST_F(ProgressTest, AFirstRunStoresItsValuesAndCountsOneRoundInTheMirror) {
    const Progress p = read();
    EXPECT_EQ(p.global_GameRounds, 1);
    EXPECT_EQ(p.global_Life, 10);
    EXPECT_EQ(p.global_CurrentLevel, 1);
    eng::KeyValueStore reopened(dir);
    EXPECT_EQ(reopened.getInteger("GameRounds", -1), 0);
    EXPECT_EQ(reopened.getInteger("Life", -1), 10);
    EXPECT_TRUE(reopened.getBool("TimerBonus", false));
    EXPECT_FALSE(reopened.contains("StartTime"));
}

TEST_F(ProgressTest, WrittenMirrorsComeBackFromTheStore) {
    {
        eng::KeyValueStore store(dir);
        Progress p;
        p.read(store);
        p.global_GameRounds = 3;
        p.global_HighScore = 12345;
        p.global_CountLaneClear = 2;
        p.global_InfiniteLife = true;
        p.global_StartTime = -2.9;
        p.write(store);
    }
    const Progress p = read();
    EXPECT_EQ(p.global_GameRounds, 3);
    EXPECT_EQ(p.global_HighScore, 12345);
    EXPECT_EQ(p.global_CountLaneClear, 2);
    EXPECT_TRUE(p.global_InfiniteLife);
    EXPECT_DOUBLE_EQ(p.global_StartTime, -2);  // stored truncated toward zero
    EXPECT_EQ(p.global_Life, 10);
}

TEST_F(ProgressTest, GoldBricksByPackType) {
    const int added[] = {0, 30, 100, 250, 650, 0};
    for (int type = 0; type <= 5; ++type) {
        Progress p;
        p.global_GoldBricks = 5;
        EXPECT_EQ(p.addGoldBricks(type), added[type] != 0) << type;
        EXPECT_EQ(p.global_GoldBricks, 5 + added[type]) << type;
    }
    Progress full;
    full.global_GoldBricks = 2147483600;
    EXPECT_TRUE(full.addGoldBricks(4));
    EXPECT_EQ(full.global_GoldBricks, 2147483647) << "the count stops at the top of its range";
}

}  // namespace
