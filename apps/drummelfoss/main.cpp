#include <iostream>

#include "headless_player/headless_options.h"
#include "headless_player/headless_player.h"
#ifdef DF_HAVE_DESKTOP
#include "desktop_player/desktop_player.h"
#endif

int main(int argc, char** argv) {
    if (df::player::wantsHeadless(argc, argv))
        return df::player::runHeadless(argc, argv, std::cin, std::cout, std::cerr);
#ifdef DF_HAVE_DESKTOP
    return df::desktop::runDesktop(argc, argv);
#else
    // Without a window, the player shows a short scripted game as JSON.
    return df::player::runDemo(std::cout, std::cerr);
#endif
}
