#pragma once
// Runs the script language against the whole game, once for every player: each command's
// meaning lives here, and a player lends only what differs between players (how display
// frames pass, the host's scripted answers, where dumps go).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "script/json_state.h"
#include "script/script.h"

namespace df::player {

class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    // The host's renderer has a surface (again): `start`.
    virtual void start() = 0;
    // n display frames of one frame interval each; fewer once finished() holds.
    virtual void frames(long long n) = 0;
    // True once nothing more should run: the game ended itself, or the player is done.
    virtual bool finished() const = 0;
    // The `host` and `host-missing` lines.
    virtual void hostVersion(int version) = 0;
    virtual void hostReachable(bool reachable) = 0;
    virtual void hostTime(long long seconds) = 0;
    virtual void hostMissing(const std::string& method) = 0;
    // A `dump` or `tree` line's output: one JSON object.
    virtual void print(const Json& line) = 0;
};

class ScriptRunner {
public:
    explicit ScriptRunner(ScriptTarget& target) : target_(target) {}

    // Photo files named by relative paths are looked for here.
    void setFileBase(std::filesystem::path base) { fileBase_ = std::move(base); }

    enum class Outcome { Continue, Finished, Failed };
    // Failed leaves the reason, naming the line, in error().
    Outcome run(const Command& command);
    const std::string& error() const { return error_; }

private:
    void touch(cmd::Phase phase, int finger, eng::Vec2 design);

    ScriptTarget& target_;
    std::filesystem::path fileBase_ = std::filesystem::current_path();
    std::string error_;
};

// The bytes of the photo file a `native nativeFbFriendData` line names, looked for from
// base; an empty name (`-`) gives no bytes. False when the file cannot be read.
bool readPhotoFile(const std::filesystem::path& base, const std::string& file, std::vector<uint8_t>& bytes);
// "cannot read the photo file '…'", as a failed line reports it.
std::string photoFileError(const std::filesystem::path& base, const std::string& file);

}  // namespace df::player
