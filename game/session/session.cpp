#include "session/session.h"

#include "eng/application.h"
#include "eng/ref.h"

Session* Session::current() { return static_cast<Session*>(eng::appState()); }

Session& Session::open() {
    auto session = std::make_unique<Session>();
    Session& opened = *session;
    eng::setAppState(std::move(session));
    return opened;
}

void Session::close() {
    if (current()) eng::setAppState(nullptr);
}

Session::~Session() {
    releaseBareLeaderboard();
    app.reset();
}

void Session::releaseBareLeaderboard() {
    if (eng::Ref* bare = bareLeaderboard) {
        bareLeaderboard = nullptr;
        bare->release();
    }
}

MySingleton* MySingleton::sharedGameManager() {
    Session* s = Session::current();
    return s ? &s->manager : nullptr;
}
