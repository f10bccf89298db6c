#pragma once
// The saved progress: integer and boolean values under fixed keys of the key-value store,
// mirrored one to one in plain fields. The screens change the mirrors and write them back.
#include "eng/key_value_store.h"

struct Progress {
    // Refreshes every mirror from the store when it holds a round count above 0. Otherwise
    // (a first run, no round count, or one that is not a whole number from 0 up) stores the
    // first-run values of the keys it lacks, keeps what it holds under the others, and
    // restarts the round count.
    void read(eng::KeyValueStore& store);
    // Stores every mirror, then flushes the store to disk.
    void write(eng::KeyValueStore& store) const;
    // Gold bricks by pack type 1 to 4; false, and nothing changed, for any other type.
    bool addGoldBricks(int type);

    // The mirrors, in the order of the saved keys.
    int global_GameRounds = 0;
    int global_CurrentLevel = 0;
    int global_HighScore = 0;
    int global_TotalStar = 0;
    int global_CurrentLevelStarCount = 0;
    int global_TotalCoins = 0;
    int global_GoldBricks = 0;
    bool global_InfiniteLife = false;
    int global_Life = 0;
    double global_StartTime = 0;
    int global_isTimeAdded = 0;
    int global_CountLaneClear = 0;
    int global_CountTimerUsed = 0;
    int global_CountStarUsed = 0;
    int global_CountSplashUsed = 0;
};
