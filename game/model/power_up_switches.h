#pragma once
// The switches that let the board make the timed power tiles; only the timer's starts on.
// No screen turns the others on.

struct PowerUpSwitches {
    bool timerBonusOn = true;
    bool splashBonusOn = false;
    bool starBonusOn = false;
    bool destroyerBonusOn = false;
};
