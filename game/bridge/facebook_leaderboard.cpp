/*
 * Creates the shared leaderboard on first request and forgets it once that layer is destroyed; the
 * deferred callback counts a delivery and ends its own schedule.
 */
#include "bridge/facebook_leaderboard.h"

FacebookLeaderboard* FacebookLeaderboard::m_mySingleton = nullptr;

FacebookLeaderboard* FacebookLeaderboard::sharedInstance() {
    if (!m_mySingleton) m_mySingleton = new FacebookLeaderboard();
    return m_mySingleton;
}

FacebookLeaderboard::~FacebookLeaderboard() {
    // Never leave the shared pointer on a destroyed layer.
    if (m_mySingleton == this) m_mySingleton = nullptr;
}

void FacebookLeaderboard::addNextFriend(float) {
    ++rowsAdded;
    unschedule("addNextFriend");
}
