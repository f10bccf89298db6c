#pragma once
// One running game: what its screens share and what lives as long as it does. A session
// belongs to the engine context it was opened on and is reached through it, as the
// engine's own services are; two contexts run two games side by side.
#include <memory>
#include <string>

#include "eng/context.h"
#include "model/power_up_switches.h"
#include "model/progress.h"
#include "model/random48.h"
#include "model/round.h"
#include "session/friend_mailbox.h"
#include "session/my_singleton.h"
#include "session/shell.h"

namespace eng {
class Application;
class KeyValueStore;
class Layer;
class Ref;
}  // namespace eng

class Session : public eng::AppState {
public:
    // The current engine context's session; null before the launch and after shutdown.
    static Session* current();
    // A new session on the current context, in place of any it had.
    static Session& open();
    // Ends the current context's session, if it has one.
    static void close();

    Session() = default;
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // What the screens share, in the design's order: the sound switch (never saved, so
    // every launch starts with sound on), the pause overlay being up, a round live on the
    // board, the score the result screen shows, the power-up switches, the next in-game
    // tip, and whether the leaderboard was opened from the menu.
    bool isSoundOn = true;
    bool isPaused = false;
    bool isGameRunning = false;
    int lastScore = 0;
    PowerUpSwitches switches;
    int tipIndex = 0;
    int hintIndexArray[7] = {1, 2, 3, 4, 5, 6, 7};
    bool leaderboardFromMenu = false;
    // Places 1, 2, 3, ... at the free positions in turn, skipping values already there.
    void loadHintIndexArray();
    // The picture of the in-game tip the next round opens with, "tips_%d.png".
    std::string nextTipPicture() const;

    // The saved progress and the store it lives in.
    eng::KeyValueStore* userDefault = nullptr;
    Progress progress;
    void readGameData();
    void writeGameData();
    // Flushes the store; changes nothing.
    void resetGameData();
    // Gold bricks by pack type, saved and read back; any other type changes and saves nothing.
    void addCoin(int type);

    FriendMailbox mailbox;
    MySingleton manager;
    // Every draw of the boards, refills, sweeps and power tiles.
    Random48 random;
    // The round of the board on screen; it goes with that board.
    std::unique_ptr<Round> round;
    // A new round in place of any earlier one.
    Round& startRound();

    // The layers the design's accessors hand out (the root layer, the board on screen, the
    // friends leaderboard); each clears its own pointer as it goes. The root layer is also
    // the shell the screens reach.
    eng::Layer* root = nullptr;
    Shell* shell = nullptr;
    eng::Layer* board = nullptr;
    eng::Layer* leaderboard = nullptr;
    // A leaderboard made for a delivery while none was built; the session holds its one
    // reference until a built one takes its place or the game ends.
    eng::Ref* bareLeaderboard = nullptr;
    void releaseBareLeaderboard();

    // The application object; as the session goes, it goes right after the bare leaderboard.
    std::unique_ptr<eng::Application> app;
};
