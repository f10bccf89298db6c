#pragma once
// A script file read through before it runs: every line parses and every photo file a line
// names can be read, so a run never stops half-way on something the file itself says.
#include <filesystem>
#include <istream>
#include <optional>
#include <vector>

#include "script/script.h"

namespace df::player {

// The first problem, naming its line; nothing when the whole script is sound. Photo files
// are looked for from fileBase. With `keep`, the commands are collected as well.
std::optional<ScriptError> checkScript(std::istream& in, const std::filesystem::path& fileBase,
                                       std::vector<Command>* keep = nullptr);

}  // namespace df::player
