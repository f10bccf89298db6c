#pragma once
// The desktop player's main, in process, with these arguments after the program's name.
#include <string>
#include <vector>

#include "desktop_player/desktop_player.h"

inline int runDesktopWith(std::vector<std::string> args) {
    args.insert(args.begin(), "drummelfoss");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return df::desktop::runDesktop(int(args.size()), argv.data());
}
