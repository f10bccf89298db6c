// The saved progress: integer and boolean values under fixed keys, mirrored one to one
// in fields of the root layer.
#include "shell/game_scene.h"

#include <cmath>
#include <limits>

namespace {
// Truncated toward zero; a value no 32-bit integer can hold is kept at the nearest end.
int truncatedStartTime(double v) {
    // NaN and both infinities give 0, so an infinite value does not go to the nearest end.
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v);
    // Both ends are tested before the cast, because casting a double outside the int range is
    // undefined: 3e9 gives 2147483647, while -1.9 was already cut to -1.
    if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}
}  // namespace

void GameScene::readGameData() {
    eng::KeyValueStore* s = userDefault;
    // The stored round count alone decides whether progress is loaded. At 0 the other keys are not
    // read, whatever they hold.
    if (s->getInteger("GameRounds", 0) != 0) {
        global_GameRounds = s->getInteger("GameRounds", 0);
        global_CurrentLevel = s->getInteger("CurrentLevel", 0);
        global_HighScore = s->getInteger("HighScore", 0);
        global_TotalStar = s->getInteger("TotalStar", 0);
        global_CurrentLevelStarCount = s->getInteger("CurrentLevelStarCount", 0);
        global_TotalCoins = s->getInteger("TotalCoins", 0);
        global_GoldBricks = s->getInteger("GoldBricks", 0);
        global_InfiniteLife = s->getBool("InfiniteLife", false);
        global_Life = s->getInteger("Life", 0);
        global_StartTime = s->getInteger("StartTime", 0);
        global_isTimeAdded = s->getInteger("isTimeAdded", 0);
        global_CountLaneClear = s->getInteger("CountLaneClear", 0);
        global_CountTimerUsed = s->getInteger("CountTimerUsed", 0);
        global_CountStarUsed = s->getInteger("CountStarUsed", 0);
        global_CountSplashUsed = s->getInteger("CountSplashUsed", 0);
        return;
    }

    // A first run, or progress never written with a round count.
    s->setInteger("GameRounds", 0);
    s->setInteger("CurrentLevel", 1);
    s->setInteger("HighScore", 0);
    s->setInteger("TotalStar", 0);
    s->setInteger("CurrentLevelStarCount", 0);
    s->setInteger("TotalCoins", 0);
    s->setInteger("GoldBricks", 0);
    s->setBool("InfiniteLife", false);
    // This branch stores these four flags but sets no field for them, and writeGameData leaves
    // them as they are.
    s->setBool("TimerBonus", true);
    s->setBool("SplashBonus", false);
    s->setBool("StarBonus", false);
    s->setBool("DestroyerBonus", false);
    s->setInteger("Life", 10);
    s->setInteger("isTimeAdded", 0);
    s->setInteger("CountLaneClear", 0);
    s->setInteger("CountTimerUsed", 0);
    s->setInteger("CountStarUsed", 0);
    s->setInteger("CountSplashUsed", 0);
    s->flush();

    // The stored round count stays 0 until the first write; the mirror says 1.
    global_GameRounds = 1;
    // With the 1 in memory, the next writeGameData stores a non-zero count and later reads load
    // it. Until then a further readGameData comes back here and resets these fields.
    global_CurrentLevel = 1;
    global_HighScore = 0;
    global_TotalStar = 0;
    global_CurrentLevelStarCount = 0;
    global_TotalCoins = 0;
    global_GoldBricks = 0;
    global_InfiniteLife = false;
    global_Life = 10;
    global_isTimeAdded = 0;
    global_CountLaneClear = 0;
    global_CountTimerUsed = 0;
    global_CountStarUsed = 0;
    global_CountSplashUsed = 0;
}

// Copies the fields into the store and flushes once at the end. global_GameRounds must not be 0
// here, or the next readGameData goes back to the defaults.
void GameScene::writeGameData() {
    eng::KeyValueStore* s = userDefault;
    s->setInteger("GameRounds", global_GameRounds);
    s->setInteger("CurrentLevel", global_CurrentLevel);
    s->setInteger("HighScore", global_HighScore);
    s->setInteger("TotalStar", global_TotalStar);
    s->setInteger("CurrentLevelStarCount", global_CurrentLevelStarCount);
    s->setInteger("TotalCoins", global_TotalCoins);
    s->setInteger("GoldBricks", global_GoldBricks);
    s->setBool("InfiniteLife", global_InfiniteLife);
    s->setInteger("Life", global_Life);
    // The one value converted on the way out: 12.9 is stored as 12.
    s->setInteger("StartTime", truncatedStartTime(global_StartTime));
    s->setInteger("isTimeAdded", global_isTimeAdded);
    s->setInteger("CountLaneClear", global_CountLaneClear);
    s->setInteger("CountTimerUsed", global_CountTimerUsed);
    s->setInteger("CountStarUsed", global_CountStarUsed);
    s->setInteger("CountSplashUsed", global_CountSplashUsed);
    s->flush();
}

// Changes no stored value and no field; it only flushes the store.
void GameScene::resetGameData() { userDefault->flush(); }

// Credits a pack of gold bricks and saves at once; global_TotalCoins is not raised. With 50
// bricks, type 2 makes 150.
void GameScene::addCoin(int type) {
    int bricks = 0;
    switch (type) {
        case 1: bricks = 30; break;
        case 2: bricks = 100; break;
        case 3: bricks = 250; break;
        case 4: bricks = 650; break;
        default: return;  // any other pack changes nothing and saves nothing
    }
    global_GoldBricks += bricks;
    writeGameData();
    // Reloads the fields from what was just saved, so global_StartTime loses its fraction here
    // too.
    readGameData();
}
