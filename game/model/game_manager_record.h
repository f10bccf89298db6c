#pragma once
// The game manager record: the running round's score and coins and the lock-out flags
// that let screens and overlays keep each other out. Plain data, never saved; the session
// holds the one of a running game.

struct GameManagerRecord {
    int currentScore = 0;
    bool isGameActive = true;
    int roundCoins = 0;
    bool isHelpOpen = false;
    bool isPopupOpen = false;
    bool isExitConfirmOpen = false;
    bool isStartingGame = false;
};
