#pragma once
// The headless player's script: one command a line, `#` starts a comment, blank lines ok.
// Parsing is pure: it reads no files and touches no engine state.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "eng/geometry.h"

namespace df::player {

namespace cmd {
struct Start {};
struct Advance {
    double seconds = 0;
};
struct Frames {
    int count = 0;
};
enum class Phase { Down, Move, Up };
// finger: the host's pointer id; a second finger down while the first is held is another id.
struct Touch {
    Phase phase = Phase::Down;
    eng::Vec2 point;
    int finger = 0;
};
struct Drag {
    std::vector<eng::Vec2> points;
};  // at least two
struct Tap {
    eng::Vec2 point;
};
struct Back {};
struct Background {};
struct Foreground {};
struct HostVersion {
    int version = 0;
};
struct HostReachable {
    bool reachable = true;
};
struct HostTime {
    long long time = 0;
};
struct HostMissing {
    std::string method;
};
struct NativeAdd {
    int a = 0, b = 0;
};
struct NativeCount {
    int count = 0;
};
struct NativeFriendInfo {
    int rank = 0;
    std::string name, score;
};
struct NativeFriendData {
    int rank = 0;
    std::string name, score;
    std::string photoFile;  // empty for `-`: an empty array
    int length = 0, width = 0, height = 0, flag = 0;
};
enum class Screen { SettingLayer, AboutLayer, FacebookLeaderboard };
struct Open {
    Screen screen = Screen::SettingLayer;
};
// The root layer's power-up switches, which no screen turns on but the timer's.
enum class BonusSwitch { Timer, Splash, Star, Remover };
struct Bonus {
    BonusSwitch which = BonusSwitch::Timer;
    bool on = false;
};
struct Dump {};
struct Tree {};
}  // namespace cmd

using CommandBody = std::variant<cmd::Start, cmd::Advance, cmd::Frames, cmd::Touch, cmd::Drag, cmd::Tap, cmd::Back,
                                 cmd::Background, cmd::Foreground, cmd::HostVersion, cmd::HostReachable, cmd::HostTime,
                                 cmd::HostMissing, cmd::NativeAdd, cmd::NativeCount, cmd::NativeFriendInfo,
                                 cmd::NativeFriendData, cmd::Open, cmd::Bonus, cmd::Dump, cmd::Tree>;

struct Command {
    int line = 0;
    CommandBody body;
};

struct ScriptError {
    int line = 0;
    std::string message;
    // "line N: message"
    std::string text() const;
};

// Splits a line into words: whitespace separates, an unquoted `#` ends the line, and a word
// in double quotes may hold spaces, `#`, \" and \\. False with `error` set on a bad quote.
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string& error);

// One line: a command, nothing (blank or comment), or an error naming the line.
struct LineResult {
    std::optional<Command> command;
    std::optional<ScriptError> error;
};
LineResult parseLine(std::string_view line, int lineNumber);

// A whole script; stops at the first bad line.
struct ScriptResult {
    std::vector<Command> commands;
    std::optional<ScriptError> error;
};
ScriptResult parseScript(std::istream& in);
// The same from the script's text, its lines as a stream gives them: for the browser build,
// which has no other use for streams and so leaves their code out.
ScriptResult parseScriptText(std::string_view text);

const char* screenName(cmd::Screen screen);
// The word a `bonus` line names the switch by: timer, splash, star or remover.
const char* bonusName(cmd::BonusSwitch which);
// The methods the game calls on its host, as `host-missing` names them.
bool isHostMethod(std::string_view method);

// Longest runs one command may ask for, so a typo cannot hang a test run.
inline constexpr double kMaxAdvanceSeconds = 24 * 60 * 60;
inline constexpr int kMaxFrames = 24 * 60 * 60 * 60;
inline constexpr int kMaxFinger = 9;

}  // namespace df::player
