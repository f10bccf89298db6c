// The saved progress on a store of its own, with no engine context: the first run, a store
// with progress, a round count that cannot be used, and the round trip of every mirror.
#include "model/progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "eng/context.h"
#include "eng/key_value_store.h"
#include "store_file.h"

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

TEST_F(ProgressTest, AnUnusableRoundCountRestartsTheCountAndKeepsEveryOtherValue) {
    // Progress worth keeping under every other key; the round count written over by hand.
    struct Case {
        const char* name;
        std::optional<nlohmann::json> rounds;  // nothing: no round count at all
    };
    const Case cases[] = {{"out of range", nlohmann::json{{"int", 2147483648LL}}},
                          {"a double", nlohmann::json{{"double", 2.5}}},
                          {"a text", nlohmann::json{{"string", "7"}}},
                          {"negative", nlohmann::json{{"int", -1}}},
                          {"missing", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        {
            eng::KeyValueStore s(dir);
            s.setInteger("GameRounds", 9);
            s.setInteger("HighScore", 4321);
            s.setInteger("TotalCoins", 250);
            s.setInteger("Life", 3);
            s.setInteger("CountLaneClear", 6);
            s.setBool("InfiniteLife", true);
            s.setBool("TimerBonus", false);
            s.setInteger("StartTime", 1234);
            ASSERT_TRUE(s.flush());
        }
        const std::string file = dir + "/progress.store";
        nlohmann::json doc = nlohmann::json::parse(readTextFile(file));
        if (c.rounds) {
            doc["values"]["GameRounds"] = *c.rounds;
        } else {
            doc["values"].erase("GameRounds");
        }
        writeTextFile(file, resealedStoreFile(doc));

        eng::KeyValueStore store(dir);
        Progress p;
        p.read(store);
        EXPECT_EQ(p.global_GameRounds, 1);  // as after a first run
        EXPECT_EQ(p.global_HighScore, 4321);
        EXPECT_EQ(p.global_TotalCoins, 250);
        EXPECT_EQ(p.global_Life, 3);
        EXPECT_EQ(p.global_CountLaneClear, 6);
        EXPECT_TRUE(p.global_InfiniteLife);
        EXPECT_DOUBLE_EQ(p.global_StartTime, 1234);
        EXPECT_EQ(p.global_CurrentLevel, 1);  // a key the store lacked takes its first-run value

        eng::KeyValueStore stored(dir);  // what reached the disk
        EXPECT_EQ(stored.getInteger("GameRounds", -1), 0);
        EXPECT_EQ(stored.getInteger("HighScore"), 4321);
        EXPECT_EQ(stored.getInteger("TotalCoins"), 250);
        EXPECT_EQ(stored.getInteger("Life"), 3);
        EXPECT_FALSE(stored.getBool("TimerBonus", true));
        EXPECT_EQ(stored.getInteger("CurrentLevel"), 1);

        // A second read before any write, as the launch makes, finds the same; after a write
        // the round counts from there.
        const Progress again = read();
        EXPECT_EQ(again.global_HighScore, 4321);
        EXPECT_EQ(again.global_Life, 3);
        p.write(store);
        const Progress next = read();
        EXPECT_EQ(next.global_HighScore, 4321);
        EXPECT_EQ(next.global_TotalCoins, 250);
        EXPECT_EQ(eng::KeyValueStore(dir).getInteger("GameRounds"), 1);
    }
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
