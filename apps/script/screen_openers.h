#pragma once
// The screens that no screen of the game opens, built for the `open` line. The root
// layer must exist.
#include "script/script.h"

namespace df::player {

void openScreen(cmd::Screen screen);

}  // namespace df::player
