/*
 * Turns script text into a list of typed commands, or into the first error with its line number;
 * nothing is carried out here. parseScriptText cuts the text into lines and gives each to
 * parseLine, which splits it into words, looks the first one up in the command table and runs that
 * entry's parser. The parsers read their arguments through Args, whose checks throw Bad at the
 * first problem. parseLine catches it and adds the line number, so callers see results and never
 * that exception.
 */
#include "script/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>

#include "df_jni/host_methods.h"

namespace df::player {

std::string ScriptError::text() const { return "line " + std::to_string(line) + ": " + message; }

// The `open` parser compares its argument with these names, so they are also the spellings a
// script must use. The empty text is reached only by a value outside the enumeration.
const char* screenName(cmd::Screen screen) {
    switch (screen) {
        case cmd::Screen::SettingLayer: return "SettingLayer";
        case cmd::Screen::AboutLayer: return "AboutLayer";
        case cmd::Screen::FacebookLeaderboard: return "FacebookLeaderboard";
    }
    return "";
}

// As with screenName, the `bonus` parser matches against these, so a changed name changes the
// script language.
const char* bonusName(cmd::BonusSwitch which) {
    switch (which) {
        case cmd::BonusSwitch::Timer: return "timer";
        case cmd::BonusSwitch::Splash: return "splash";
        case cmd::BonusSwitch::Star: return "star";
        case cmd::BonusSwitch::Remover: return "remover";
    }
    return "";
}

// Every method the game calls, spelled as the Android host has them.
using df::jni::kHostMethods;
using df::jni::methodName;

bool isHostMethod(std::string_view method) { return df::jni::opNamed(method).has_value(); }

// On failure it returns false and sets `error`, and `words` may still hold those read before the
// bad one. On success `error` is left alone. A blank line or a comment succeeds with no words.
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    // A fixed set that no locale can change. Having '\r' in it lets scripts with CRLF line ends
    // work, as the line splitter cuts at '\n' only.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (i < line.size()) {
        if (space(line[i])) {
            ++i;
            continue;
        }
        // A comment may also touch the word before it, since the unquoted loop below stops at '#'
        // too: `tap 1 2#x` gives tap, 1 and 2. Inside quotes '#' is ordinary text.
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash at the very end has nothing to escape; leaving with `closed`
                    // still false reports it as an unterminated text.
                    if (i >= line.size()) break;
                    const char e = line[i++];
                    if (e != '"' && e != '\\') {
                        error = std::string("unknown escape \\") + e + " in a quoted text (only \\\" and \\\\)";
                        return false;
                    }
                    // The escaped character is added without its backslash, so "a \"b\" c" becomes
                    // a "b" c, and the escaped quote does not end the text.
                    word += e;
                    continue;
                }
                word += c;
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
            // Without this, "a"b would quietly become two words.
            if (i < line.size() && !space(line[i]) && line[i] != '#') {
                error = "a quoted text must be followed by a space";
                return false;
            }
        } else {
            while (i < line.size() && !space(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    error = "a quote inside a word (quote the whole text)";
                    return false;
                }
                word += line[i++];
            }
        }
        // Pushed even when empty, which only a quoted "" can cause, so an empty argument still
        // counts and keeps its position.
        words.push_back(std::move(word));
    }
    return true;
}

namespace {

// Thrown inside this file only: the first problem with a line.
struct Bad {
    // Holds the command name, the reason and the usage, but not the line number, which Args does
    // not know.
    std::string message;
};

// Keeps a number that is too big apart from text that is no number, so that each gets a fitting
// message.
enum class IntRead { Ok, NotANumber, TooLarge };

// The whole text must be used up: "12.5" stops at the point and is NotANumber. from_chars passes
// over all the digits even when the value overflows, so twenty nines reach the second test and
// give TooLarge. A leading '+' is not accepted.
IntRead toInt(const std::string& s, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    if (s.empty() || p != end) return IntRead::NotANumber;
    if (ec == std::errc::result_out_of_range) return IntRead::TooLarge;
    return ec == std::errc() ? IntRead::Ok : IntRead::NotANumber;
}

// The fixed format refuses exponents: "1e3" stops at the 'e' and fails the end test. from_chars
// does accept "inf" and "nan", which is why the result must also be finite.
bool toDouble(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out, std::chars_format::fixed);
    return ec == std::errc() && p == end && !s.empty() && std::isfinite(out);
}

// A view of one line's words in which index 0 is the first argument, not the command name. It
// needs at least one word, or size() would wrap around; parseLine returns early on an empty line.
class Args {
public:
    Args(const std::vector<std::string>& words, std::string usage) : words_(words), usage_(std::move(usage)) {}

    // Parsers call this, or make their own size check, before reading, because text() does not
    // check its index.
    void count(size_t n) const {
        if (words_.size() - 1 != n)
            fail("takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", got " +
                 std::to_string(words_.size() - 1));
    }
    size_t size() const { return words_.size() - 1; }
    const std::string& text(size_t i) const { return words_[i + 1]; }

    // Both bounds are allowed values. TooLarge covers numbers beyond 64 bits in either direction,
    // and these get the same range message as those outside lo..hi.
    long long integer(size_t i, long long lo, long long hi, const char* what) const {
        long long v = 0;
        const IntRead read = toInt(text(i), v);
        if (read == IntRead::NotANumber) fail(std::string(what) + " must be a whole number, got '" + text(i) + "'");
        if (read == IntRead::TooLarge || v < lo || v > hi)
            fail(std::string(what) + " must lie in " + std::to_string(lo) + ".." + std::to_string(hi) + ", got " +
                 text(i));
        return v;
    }
    // The cast loses nothing, as the range has been checked by then.
    int int32(size_t i, const char* what) const { return static_cast<int>(integer(i, INT32_MIN, INT32_MAX, what)); }
    double number(size_t i, const char* what) const {
        double v = 0;
        if (!toDouble(text(i), v)) fail(std::string(what) + " must be a number, got '" + text(i) + "'");
        return v;
    }
    // Uses two arguments, i and i + 1, so the caller must know that both exist. The braces fix the
    // order, so a bad X is reported before a bad Y.
    eng::Vec2 point(size_t i) const {
        return {static_cast<float>(number(i, "X")), static_cast<float>(number(i + 1, "Y"))};
    }
    // Being [[noreturn]], it can end a parser that has no value left to return. `tap 5` gives
    // "tap: takes 2 arguments, got 1 (usage: tap X Y)".
    [[noreturn]] void fail(const std::string& why) const {
        throw Bad{words_[0] + ": " + why + " (usage: " + usage_ + ")"};
    }

private:
    // A reference, so an Args must not outlive the words it was made from.
    const std::vector<std::string>& words_;
    std::string usage_;
};

// Shared by down, move and up, which differ only in the phase. Finger 0 is used when none is
// named.
cmd::Touch touch(const Args& a, cmd::Phase phase) {
    if (a.size() != 2 && a.size() != 3) a.fail("takes 2 or 3 arguments, got " + std::to_string(a.size()));
    const int finger = a.size() == 3 ? static_cast<int>(a.integer(2, 0, kMaxFinger, "FINGER")) : 0;
    return cmd::Touch{phase, a.point(0), finger};
}

using Parser = std::function<CommandBody(const Args&)>;

struct Entry {
    const char* usage;
    Parser parse;
};

// Built on the first call and shared afterwards. The key is the line's first word; the usage text
// goes into every error that Args raises for the command.
const std::map<std::string, Entry, std::less<>>& commands() {
    static const std::map<std::string, Entry, std::less<>> table = {
        {"start",
         {"start",
          [](const Args& a) -> CommandBody {
              a.count(0);
              return cmd::Start{};
          }}},
        {"advance",
         {"advance SECONDS",
          [](const Args& a) -> CommandBody {
              a.count(1);
              const double s = a.number(0, "SECONDS");
              // Zero is allowed. NaN would slip past both comparisons, but number() has already
              // refused it.
              if (s < 0 || s > kMaxAdvanceSeconds)
                  a.fail("SECONDS must lie in 0.." + std::to_string(int(kMaxAdvanceSeconds)) + ", got " + a.text(0));
              return cmd::Advance{s};
          }}},
        {"frames",
         {"frames N",
          [](const Args& a) -> CommandBody {
              a.count(1);
              return cmd::Frames{static_cast<int>(a.integer(0, 0, kMaxFrames, "N"))};
          }}},
        {"down", {"down X Y [FINGER]", [](const Args& a) -> CommandBody { return touch(a, cmd::Phase::Down); }}},
        {"move", {"move X Y [FINGER]", [](const Args& a) -> CommandBody { return touch(a, cmd::Phase::Move); }}},
        {"up", {"up X Y [FINGER]", [](const Args& a) -> CommandBody { return touch(a, cmd::Phase::Up); }}},
        {"drag",
         {"drag X1 Y1 X2 Y2 ...",
          [](const Args& a) -> CommandBody {
              // At least two points, each a pair: 5 numbers are refused, while 6 give three points
              // from indices 0, 2 and 4.
              if (a.size() < 4 || a.size() % 2 != 0)
                  a.fail("takes two or more points (an even count of numbers), got " + std::to_string(a.size()) +
                         " number" + (a.size() == 1 ? "" : "s"));
              cmd::Drag d;
              for (size_t i = 0; i < a.size(); i += 2) d.points.push_back(a.point(i));
              return d;
          }}},
        {"tap",
         {"tap X Y",
          [](const Args& a) -> CommandBody {
              a.count(2);
              return cmd::Tap{a.point(0)};
          }}},
        {"back",
         {"back",
          [](const Args& a) -> CommandBody {
              a.count(0);
              return cmd::Back{};
          }}},
        {"background",
         {"background",
          [](const Args& a) -> CommandBody {
              a.count(0);
              return cmd::Background{};
          }}},
        {"foreground",
         {"foreground",
          [](const Args& a) -> CommandBody {
              a.count(0);
              return cmd::Foreground{};
          }}},
        {"host",
         {"host getVersion N | host isInternetReachable 0|1 | host getTime N",
          [](const Args& a) -> CommandBody {
              // Each of the three queries takes a name and one value, so the count can be checked
              // before the name is known to be good.
              a.count(2);
              const std::string& method = a.text(0);
              // The names come from the host's own table, so a script spells them as the host
              // does.
              if (method == methodName(eng::HostOp::AppVersion)) return cmd::HostVersion{a.int32(1, "N")};
              if (method == methodName(eng::HostOp::IsOnline))
                  return cmd::HostReachable{a.integer(1, 0, 1, "the answer") == 1};
              // The time takes the full 64-bit range, where the version is held to 32 bits.
              if (method == methodName(eng::HostOp::CurrentTime))
                  return cmd::HostTime{a.integer(1, INT64_MIN, INT64_MAX, "N")};
              a.fail("no query '" + method + "' (getVersion, isInternetReachable or getTime)");
          }}},
        {"host-missing",
         {"host-missing NAME",
          [](const Args& a) -> CommandBody {
              a.count(1);
              if (a.text(0).empty()) a.fail("NAME is empty");
              if (!isHostMethod(a.text(0))) {
                  std::string known;
                  // Joins the names for the message, with commas between them and "or" before the
                  // last: a, b or c.
                  for (size_t i = 0; i < std::size(kHostMethods); ++i)
                      known += (i == 0                             ? ""
                                : i + 1 == std::size(kHostMethods) ? " or "
                                                                   : ", ") +
                               std::string(kHostMethods[i].name);
                  a.fail("no host method '" + a.text(0) + "' (" + known + ")");
              }
              return cmd::HostMissing{a.text(0)};
          }}},
        {"native",
         {"native nativeAdd A B | native nativeGetcountLayer N | native nativeFbFriendInfo RANK NAME "
          "SCORE | native nativeFbFriendData RANK NAME SCORE PHOTOFILE LENGTH WIDTH HEIGHT FLAG",
          [](const Args& a) -> CommandBody {
              // Must come first, because the next line reads argument 0.
              if (a.size() == 0) a.fail("names no native method");
              const std::string& method = a.text(0);
              // Counts what follows the method name. `native nativeAdd 2 3` has three arguments,
              // less the name makes two, and the values sit at indices 1 and 2.
              const auto expect = [&](size_t n) {
                  if (a.size() - 1 != n)
                      a.fail(method + " takes " + std::to_string(n) + " arguments, got " +
                             std::to_string(a.size() - 1));
              };
              if (method == "nativeAdd") {
                  expect(2);
                  return cmd::NativeAdd{a.int32(1, "A"), a.int32(2, "B")};
              }
              if (method == "nativeGetcountLayer") {
                  expect(1);
                  return cmd::NativeCount{a.int32(1, "N")};
              }
              if (method == "nativeFbFriendInfo") {
                  expect(3);
                  // Name and score are passed on as text; only the rank must be a number.
                  return cmd::NativeFriendInfo{a.int32(1, "RANK"), a.text(2), a.text(3)};
              }
              if (method == "nativeFbFriendData") {
                  expect(8);
                  cmd::NativeFriendData d;
                  d.rank = a.int32(1, "RANK");
                  d.name = a.text(2);
                  d.score = a.text(3);
                  if (a.text(4).empty()) a.fail("PHOTOFILE is empty (use - for no bytes)");
                  // A lone dash becomes an empty path, which stands for no bytes. An empty
                  // argument was refused just above, so it cannot be taken for the same thing.
                  d.photoFile = a.text(4) == "-" ? std::string() : a.text(4);
                  // These four accept any 32-bit value, negative ones included, and are not
                  // compared with the photo here.
                  d.length = a.int32(5, "LENGTH");
                  d.width = a.int32(6, "WIDTH");
                  d.height = a.int32(7, "HEIGHT");
                  d.flag = a.int32(8, "FLAG");
                  return d;
              }
              a.fail("no native method '" + method +
                     "' (nativeAdd, nativeGetcountLayer, nativeFbFriendInfo or nativeFbFriendData)");
          }}},
        {"open",
         {"open SettingLayer|AboutLayer|FacebookLeaderboard",
          [](const Args& a) -> CommandBody {
              a.count(1);
              // A new screen has to be added to this list as well as to screenName, or `open` will
              // not find it.
              for (cmd::Screen s :
                   {cmd::Screen::SettingLayer, cmd::Screen::AboutLayer, cmd::Screen::FacebookLeaderboard})
                  if (a.text(0) == screenName(s)) return cmd::Open{s};
              a.fail("no screen '" + a.text(0) + "'");
          }}},
        {"bonus",
         {"bonus timer|splash|star|remover on|off",
          [](const Args& a) -> CommandBody {
              a.count(2);
              cmd::Bonus b;
              // Records that a name matched, as `which` alone cannot show whether the loop set it.
              bool named = false;
              for (cmd::BonusSwitch w : {cmd::BonusSwitch::Timer, cmd::BonusSwitch::Splash, cmd::BonusSwitch::Star,
                                         cmd::BonusSwitch::Remover}) {
                  if (a.text(0) == bonusName(w)) {
                      b.which = w;
                      named = true;
                  }
              }
              if (!named) a.fail("no switch '" + a.text(0) + "'");
              if (a.text(1) != "on" && a.text(1) != "off") a.fail("the switch is on or off, got '" + a.text(1) + "'");
              // Anything but "on" means off here, which holds because the line above let only the
              // two words through.
              b.on = a.text(1) == "on";
              return b;
          }}},
        {"dump",
         {"dump",
          [](const Args& a) -> CommandBody {
              a.count(0);
              return cmd::Dump{};
          }}},
        {"tree",
         {"tree",
          [](const Args& a) -> CommandBody {
              a.count(0);
              return cmd::Tree{};
          }}},
    };
    return table;
}

}  // namespace

// There are three outcomes: a command, an error, or neither for a blank line or comment. Callers
// must therefore test both members.
LineResult parseLine(std::string_view line, int lineNumber) {
    LineResult r;
    std::vector<std::string> words;
    std::string error;
    if (!splitWords(line, words, error)) {
        r.error = ScriptError{lineNumber, error};
        return r;
    }
    if (words.empty()) return r;
    const auto& table = commands();
    const auto it = table.find(words[0]);
    if (it == table.end()) {
        r.error = ScriptError{lineNumber, "unknown command '" + words[0] + "'"};
        return r;
    }
    try {
        // The temporary Args lives until this statement ends, and `words` longer still, so the
        // parser can use its references freely.
        r.command = Command{lineNumber, it->second.parse(Args(words, it->second.usage))};
    } catch (const Bad& bad) {
        r.error = ScriptError{lineNumber, bad.message};
    }
    return r;
}

// Reads the stream to its end first, so no command is returned before the whole script has been
// checked.
ScriptResult parseScript(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseScriptText(text);
}

// Stops at the first bad line. The commands before it remain in the result beside the error, so a
// caller must look at the error first.
ScriptResult parseScriptText(std::string_view text) {
    ScriptResult r;
    // Line by line as std::getline reads them: a last line needs no newline after it.
    int n = 1;
    for (size_t at = 0; at < text.size(); ++n) {
        // With no newline left, find gives npos and min cuts it to the text's length; `at` then
        // passes the end and the loop stops. A final newline adds no extra line.
        const size_t end = std::min(text.find('\n', at), text.size());
        LineResult l = parseLine(text.substr(at, end - at), n);
        if (l.error) {
            r.error = l.error;
            return r;
        }
        if (l.command) r.commands.push_back(std::move(*l.command));
        at = end + 1;
    }
    return r;
}

}  // namespace df::player
