#pragma once
// The desktop player: the game in an SDL2 window with GLES 2 drawing, SDL2_mixer sound,
// the mouse as one finger and Escape or Backspace as the back key.

namespace df::desktop {
// Exit status when no window or GL context can be made at all.
inline constexpr int kExitNoDisplay = 3;

// Runs until the window closes or the game ends; argv[0] is the program. Returns the exit
// status: 0, 2 for a bad command line or script, 1 for another failure, or kExitNoDisplay.
int runDesktop(int argc, char** argv);
}  // namespace df::desktop
