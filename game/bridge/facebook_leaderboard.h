#pragma once
// The friends leaderboard. For now only the part the native entry points reach: the
// shared instance and the deferred `addNextFriend`, which counts the deliveries.
// TODO: the screen itself (background, login, scroll list, rows, invite, back).
#include "eng/layer.h"

class FacebookLeaderboard : public eng::Layer {
public:
    // The one leaderboard; without one, a bare layer that nothing puts on screen.
    static FacebookLeaderboard* sharedInstance();

    FacebookLeaderboard() = default;
    ~FacebookLeaderboard() override;
    const char* typeName() const override { return "FacebookLeaderboard"; }

    // Handles the friend in the root layer's mailbox, once per delivery.
    void addNextFriend(float dt);

    static FacebookLeaderboard* m_mySingleton;
    int rowsAdded = 0;
};
