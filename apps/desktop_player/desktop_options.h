#pragma once
// The desktop player's command line.
#include <optional>
#include <string>
#include <vector>

namespace df::desktop {

struct Screenshot {
    std::string file;
    double at = 0;  // game seconds after the start
};

struct DesktopOptions {
    int frameWidth = 480;
    int frameHeight = 800;
    float scale = 1;        // window size / frame size
    std::string dataDir;    // empty: the default
    std::string assetsDir;  // empty: the default
    std::string recordFile;
    std::string scriptFile;
    std::vector<Screenshot> screenshots;  // in the order given
    std::optional<long long> clockStart;  // wall clock at the start, seconds
    bool help = false;
};

struct OptionsResult {
    DesktopOptions options;
    std::string error;  // empty when the line was good
    bool ok() const { return error.empty(); }
};

// Arguments without the program name.
OptionsResult parseOptions(const std::vector<std::string>& args);
const char* usageText();

// $XDG_DATA_HOME/drummelfoss, else ~/.local/share/drummelfoss.
std::string defaultDataDir();

}  // namespace df::desktop
