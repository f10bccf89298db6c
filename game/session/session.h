#pragma once
// One running game: what its screens share and what lives as long as it does. A session
// belongs to the engine context it was opened on and is reached through it, as the
// engine's own services are; two contexts run two games side by side.
#include <memory>

#include "eng/context.h"
#include "model/random48.h"
#include "session/my_singleton.h"

namespace eng {
class Application;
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

    MySingleton manager;
    // Every draw of the boards, refills, sweeps and power tiles.
    Random48 random;

    // The layers the design's accessors hand out (the root layer, the board on screen, the
    // friends leaderboard); each clears its own pointer as it goes.
    eng::Layer* root = nullptr;
    eng::Layer* board = nullptr;
    eng::Layer* leaderboard = nullptr;
    // A leaderboard made for a delivery while none was built; the session holds its one
    // reference until a built one takes its place or the game ends.
    eng::Ref* bareLeaderboard = nullptr;
    void releaseBareLeaderboard();

    // The application object, last to go.
    std::unique_ptr<eng::Application> app;
};
