#pragma once
// The game's state as JSON, for `dump` and `tree`. Numbers are rounded so that a run with a
// fixed clock prints the same bytes every time.
#include <nlohmann/json.hpp>

namespace eng {
class Node;
}

namespace df::player {

using Json = nlohmann::ordered_json;

// Rounded to 1e-3, without a negative zero.
double stable(double v);

Json directorState();
Json gameSceneState();  // null before the root layer exists
Json managerState();
Json boardState();  // null when no board exists
Json storeState();
Json screensState();  // class names of the root layer's children, bottom first
// The `dump` object without its "event" and "time".
Json dumpState();

Json nodeTree(const eng::Node& node);
Json sceneTree();  // null before a scene runs

// One output line; bytes that are not UTF-8 are replaced rather than thrown on.
std::string jsonLine(const Json& j);

}  // namespace df::player
