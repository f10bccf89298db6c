#pragma once
// Where a player finds the art sets when it is not told: the build tree's generated sets
// when they exist, else <the executable's folder>/../assets.
#include <string>

namespace df::player {

std::string defaultAssetsDir();

}  // namespace df::player
