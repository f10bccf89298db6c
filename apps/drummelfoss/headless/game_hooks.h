#pragma once
// The screens that no screen of the game opens, which only this player builds. A hook is
// null while the game's class lacks its builder; the player then reports the command as
// unavailable.

namespace df::player {

struct GameHooks {
    // Each builds its screen on the root layer, which must exist.
    void (*openSettingLayer)() = nullptr;
    void (*openAboutLayer)() = nullptr;
    void (*openFacebookLeaderboard)() = nullptr;
};

const GameHooks& gameHooks();

}  // namespace df::player
