#pragma once
// The headless player's command line.
#include <optional>
#include <string>
#include <vector>

namespace df::player {

struct HeadlessOptions {
    int frameWidth = 480;
    int frameHeight = 800;
    std::optional<std::string> dataDir;  // unset: a fresh temporary folder, removed at exit
    long long clock = 1700000000;
    std::optional<std::string> assetsDir;   // unset: the built assets
    std::optional<std::string> scriptFile;  // unset or "-": standard input
    bool help = false;
};

inline constexpr const char* kUsage =
    "usage: drummelfoss --headless [--frame WxH] [--data DIR] [--clock SECONDS] [--assets DIR] [--script FILE]";

// Parses the arguments after the program name; `--headless` itself is accepted and skipped.
// Checks shapes only; folders and files are checked when the player opens them.
bool parseOptions(const std::vector<std::string>& args, HeadlessOptions& out, std::string& error);

// True when the arguments ask for the headless player.
bool wantsHeadless(int argc, char** argv);

}  // namespace df::player
