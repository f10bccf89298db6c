#pragma once
// The design's name for the game manager record of the running game, reached through its
// session.
#include "model/game_manager_record.h"

class MySingleton : public GameManagerRecord {
public:
    // The current session's record; null while no game runs.
    static MySingleton* sharedGameManager();
    void init() {}
};
