#pragma once
// The headless player: runs a script against the whole game on the headless host and
// prints what happens as JSON lines.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "headless_player/headless_options.h"
#include "script/script.h"

namespace df::player {

class Player {
public:
    // Makes the engine, the host and the data folder; check ok() before running.
    Player(const HeadlessOptions& options, std::ostream& out);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool ok() const { return setupError_.empty(); }
    const std::string& setupError() const { return setupError_; }
    // 2 when the options named something unusable, 1 when the system failed.
    int setupStatus() const { return setupStatus_; }

    // Photo files named by relative paths are looked for here.
    void setFileBase(std::filesystem::path base);

    enum class Outcome { Continue, Ended, Failed };
    // Failed leaves the reason, naming the line, in error().
    Outcome run(const Command& command);
    const std::string& error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string setupError_;
    int setupStatus_ = 0;
    std::string error_;
};

// `drummelfoss --headless …`: the exit status (0 done, 2 bad script or options, 1 could not start).
// `ready`, when given, is called once the engine is made, before the first line runs.
int runHeadless(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
                const std::function<void()>& ready = {});

// A short built-in script that boots to the menu, starts a round and plays a few drags.
extern const char* const kDemoScript;
int runDemo(std::ostream& out, std::ostream& err);

}  // namespace df::player
