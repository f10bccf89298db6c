/*
 * Parses the stream line by line and test-reads each friend photo into a scratch buffer, returning
 * at the first failure.
 */
#include "script/script_check.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "script/script_runner.h"

namespace df::player {

std::optional<ScriptError> checkScript(std::istream& in, const std::filesystem::path& fileBase,
                                       std::vector<Command>* keep) {
    std::string line;
    std::vector<uint8_t> photo;
    int n = 1;
    for (; std::getline(in, line); ++n) {
        LineResult r = parseLine(line, n);
        if (r.error) return r.error;
        if (!r.command) continue;
        if (const auto* data = std::get_if<cmd::NativeFriendData>(&r.command->body)) {
            if (!readPhotoFile(fileBase, data->photoFile, photo))
                return ScriptError{n, photoFileError(fileBase, data->photoFile)};
        }
        // Moved only after the photo check, which still points into the command.
        if (keep) keep->push_back(std::move(*r.command));
    }
    // getline stops alike at the end and on a read error; bad() tells them apart.
    if (in.bad()) return ScriptError{n, "the script cannot be read from here on"};
    return std::nullopt;
}

}  // namespace df::player
