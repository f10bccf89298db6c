// The headless player that also writes to FILE every asset path the game resolves, once
// each, in the order it first does, a line each as it happens: file_groups.py reads from it
// which files each stretch of play needs first.
//
//   df_file_opens --opens FILE [the headless player's options]
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "eng/file_utils.h"
#include "headless_player/headless_player.h"

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--opens") {
        std::cerr << "usage: df_file_opens --opens FILE [--frame WxH] [--clock SECONDS] [--assets DIR] ...\n";
        return 2;
    }
    std::ofstream log(argv[2]);
    if (!log) {
        std::cerr << "df_file_opens: cannot write '" << argv[2] << "'\n";
        return 1;
    }
    std::vector<char*> player = {argv[0]};
    player.insert(player.end(), argv + 3, argv + argc);
    std::unordered_set<std::string> seen;
    const int status = df::player::runHeadless(int(player.size()), player.data(), std::cin, std::cout, std::cerr, [&] {
        eng::FileUtils::get()->setResolveListener([&](const std::string& path) {
            // Flushed at once: the reader takes a stretch to end when the player answers.
            if (seen.insert(path).second) log << path << std::endl;
        });
    });
    if (!log) {
        std::cerr << "df_file_opens: cannot write '" << argv[2] << "'\n";
        return 1;
    }
    return status;
}
