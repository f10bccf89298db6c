/*
 * Ties one game's state to the current engine context: open installs a session, close removes it,
 * and the shell and game manager accessors look it up and give null without one. userDefault
 * starts null and must be set before progress is read, written or flushed.
 */
#include "session/session.h"

#include "eng/application.h"
#include "eng/key_value_store.h"
#include "eng/ref.h"

// The game is the one application that gives a context a state of its own.
Session* Session::current() { return static_cast<Session*>(eng::appState()); }

Session& Session::open() {
    auto session = std::make_unique<Session>();
    // Taken before the move below, which leaves the local pointer empty.
    Session& opened = *session;
    eng::setAppState(std::move(session));
    return opened;
}

void Session::close() {
    if (current()) eng::setAppState(nullptr);
}

Session::~Session() {
    // The bare leaderboard goes while the application object still exists; destroying that object
    // ends the audio.
    releaseBareLeaderboard();
    app.reset();
}

void Session::releaseBareLeaderboard() {
    if (eng::Ref* bare = bareLeaderboard) {
        bareLeaderboard = nullptr;
        bare->release();
    }
}

Round& Session::startRound() {
    round = std::make_unique<Round>(manager, progress, switches, random);
    return *round;
}

void Session::loadHintIndexArray() {
    // No candidate equals -1, so all seven positions count as free and the result is 1 to 7 in
    // order.
    for (int& v : hintIndexArray) v = -1;
    int value = 1;
    for (int pos = 0; pos < 7; ++pos) {
        bool present = true;
        while (present) {
            present = false;
            for (int v : hintIndexArray) {
                if (v == value) {
                    present = true;
                    // A value already present is raised and the scan starts over, since the next
                    // one may be present too.
                    ++value;
                    break;
                }
            }
        }
        hintIndexArray[pos] = value++;
    }
}

std::string Session::nextTipPicture() const { return "tips_" + std::to_string(hintIndexArray[tipIndex]) + ".png"; }

void Session::readGameData() { progress.read(*userDefault); }

void Session::writeGameData() { progress.write(*userDefault); }

void Session::resetGameData() { userDefault->flush(); }

void Session::addCoin(int type) {
    if (!progress.addGoldBricks(type)) return;
    writeGameData();
    readGameData();
}

Shell* Shell::current() {
    Session* s = Session::current();
    return s ? s->shell : nullptr;
}

MySingleton* MySingleton::sharedGameManager() {
    Session* s = Session::current();
    return s ? &s->manager : nullptr;
}
