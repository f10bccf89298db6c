#pragma once
// A seeded monkey that plays the whole game through the headless player's own commands
// and checks the game's invariants after every command. Every command it runs is written
// as a line of a headless-player script as it goes, so a failure (or a sanitizer abort)
// leaves a script that replays the run up to that point.
#include <cstdint>
#include <string>

namespace soak {

struct Options {
    std::uint64_t seed = 1;
    long rounds = 100;          // result screens to reach
    long maxEvents = 50000000;  // a stop for a run that stops making rounds
    int frameWidth = 480;
    int frameHeight = 800;
    long long clock = 1700000000;
    int pace = 1;            // scales the pauses between moves; higher runs fewer moves a round
    std::string scriptPath;  // where the commands go, line by line
};

struct Figures {
    long rounds = 0;
    long events = 0;
    long touchEnds = 0;       // active touch ends, each checked
    long scoringTouches = 0;  // of those, ones that changed the score
    long powerPayments = 0;   // of those, ones with a power tile's payment
    long insaneTouches = 0;   // of those, ones during the insane bonus
    long storeWrites = 0;     // writes seen on disk, each compared
    long menuChecks = 0;      // node counts compared at the bare menu
    long ratingPrompts = 0;
    long backgrounds = 0;
    double gameSeconds = 0;
};

// Runs until the rounds are reached; false with `failure` naming the event and the rule
// on the first broken invariant. With finalDump, a `dump` ends the script and the same
// state is returned as the player prints it.
bool run(const Options& options, Figures& figures, std::string& failure, std::string* finalDump = nullptr);

}  // namespace soak
