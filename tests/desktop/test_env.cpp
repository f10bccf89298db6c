// Unless the environment picks them, SDL draws offscreen through EGL and plays into its
// dummy audio driver, so the tests need neither a display nor a sound card.
#include <cstdlib>

namespace {
const bool kDriversChosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
