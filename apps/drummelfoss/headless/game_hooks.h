#pragma once
// The game's entry points that only the host or this player reach: the host's native calls
// and the screens that no screen of the game opens. A hook is null when this build of the
// game does not have it; the player then reports the command as unavailable.
#include <cstddef>
#include <cstdint>
#include <string>

namespace df::player {

struct GameHooks {
    void (*nativeAdd)(int a, int b) = nullptr;
    void (*nativeGetcountLayer)(int count) = nullptr;
    void (*nativeFbFriendInfo)(int rank, const std::string& name, const std::string& score) = nullptr;
    void (*nativeFbFriendData)(int rank, const std::string& name, const std::string& score, const uint8_t* photo,
                               size_t photoBytes, int photoLength, int photoWidth, int photoHeight,
                               int photoFlag) = nullptr;
    // Each builds its screen on the root layer, which must exist.
    void (*openSettingLayer)() = nullptr;
    void (*openAboutLayer)() = nullptr;
    void (*openFacebookLeaderboard)() = nullptr;
};

const GameHooks& gameHooks();

}  // namespace df::player
