#pragma once
// The game manager record: the running round's score and coins and the lock-out flags
// that let screens and overlays keep each other out. Never saved.

class MySingleton {
public:
    static MySingleton* sharedGameManager();
    void init() {}

    int currentScore = 0;
    bool isGameActive = true;
    int roundCoins = 0;
    bool isHelpOpen = false;
    bool isPopupOpen = false;
    bool isExitConfirmOpen = false;
    bool isStartingGame = false;

    // Back to the initial values, for a fresh start in the same process (tests).
    static void resetForTests();
};
