/*
 * Checks that counts near the ends of the int range stop there instead of wrapping, first on the
 * bare addition and then in the running game. Each game case writes a large count into a fresh
 * store, boots on it, does one thing that adds to the count, and expects INT_MAX both in the
 * running game and in the store on disk.
 */
#include <climits>
#include <filesystem>
#include <string>

#include "board_fixture.h"
#include "eng/key_value_store.h"
#include "eng/user_default.h"
#include "model/saturating_add.h"
#include "screens/game_over_layer.h"

namespace {

TEST(SaturatingAdd, StopsAtTheEndsOfTheRange) {
    struct Case {
        int a, b, sum;
    };
    // Only sums outside the range are held back. INT_MIN plus INT_MAX is -1, which fits and must
    // come out exact.
    const Case cases[] = {
        {0, 1, 1},
        {-5, 3, -2},
        {INT_MAX - 1, 1, INT_MAX},
        {INT_MAX, 1, INT_MAX},
        {INT_MAX, 0, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, -1, INT_MAX - 1},
        {INT_MIN, -1, INT_MIN},
        {INT_MIN, INT_MAX, -1},
    };
    for (const Case& c : cases) {
        // Both orders are tried, so the limit has to work whichever operand is the large one.
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(saturatingAdd(c.b, c.a), c.sum) << c.b << " + " << c.a;
    }
}

// A checksum-valid store may hold any 32-bit count; the game adds to several of them.
class StoredCountsTest : public BoardTest {
protected:
    // A fresh data folder whose store holds `value` under `key`, then the game on it.
    void bootOn(const char* key, int value) {
        // The game is stopped before its data folder is deleted and replaced.
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        dataDir = makeDataDir();
        eng::KeyValueStore store(dataDir);
        store.setInteger("GameRounds", 3);
        // Written after the default of 3 rounds, so a case that tests GameRounds itself overrides
        // it.
        store.setInteger(key, value);
        ASSERT_TRUE(store.flush());
    }
    // Opens the folder afresh, so it reads what was saved and not what the game holds in memory.
    int stored(const char* key) { return eng::KeyValueStore(dataDir).getInteger(key); }
};

TEST_F(StoredCountsTest, CountsAtTheTopOfTheRangeStayThere) {
    enum class Play { BankRound, StartRound, VisitMenu, BuyBricks };
    struct Case {
        const char* name;
        const char* key;
        int value;
        Play play;
    };
    const Case cases[] = {
        {"coins banked below the top", "TotalCoins", INT_MAX - 10, Play::BankRound},
        {"coins banked at the top", "TotalCoins", INT_MAX, Play::BankRound},
        {"a round starts one below the top", "GameRounds", INT_MAX - 1, Play::StartRound},
        {"a round starts at the top", "GameRounds", INT_MAX, Play::StartRound},
        {"a menu visit at the top", "kAppiraterUseCount", INT_MAX, Play::VisitMenu},
        {"bricks bought at the top", "GoldBricks", INT_MAX - 5, Play::BuyBricks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootOn(c.key, c.value);
        bootToMenu();
        int mirror = 0;
        if (c.play == Play::BankRound) {
            newRound();
            manager()->isGameActive = false;
            manager()->roundCoins = 25;
            // Putting up the result screen is what banks the 25 coins. From INT_MAX - 10 that
            // would pass the top by 15.
            root()->addChild(GameOverLayer::init(100), 10);
            mirror = session()->progress.global_TotalCoins;
        } else if (c.play == Play::StartRound) {
            newRound();
            mirror = session()->progress.global_GameRounds;
        } else if (c.play == Play::BuyBricks) {
            session()->addCoin(1);
            mirror = session()->progress.global_GoldBricks;
        } else {
            // Booting to the menu was already the visit, so nothing more is done here and the
            // count is read from the user defaults.
            mirror = eng::userDefault()->getInteger(c.key);
        }
        EXPECT_EQ(mirror, INT_MAX);
        EXPECT_EQ(stored(c.key), INT_MAX);
    }
}

}  // namespace
