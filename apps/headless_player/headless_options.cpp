/*
 * Turns command-line arguments into HeadlessOptions, stopping at the first bad one with a message
 * for the user. An option's value may follow as the next argument or after an equals sign, and
 * both forms meet in one place before being checked. When an option is repeated, the last one
 * wins. On failure the options may already be partly filled, so callers should use them only after
 * success.
 */
#include "headless_player/headless_options.h"

#include <charconv>
#include <cstring>
#include <filesystem>

namespace df::player {

namespace {

// The whole text must be digits with an optional minus sign: "480x" stops early and fails, as do
// an empty string, a leading space or plus, and a number too large for long long.
bool wholeNumber(std::string_view s, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end;
}

constexpr long long kMaxFrameSide = 16384;

bool parseFrame(const std::string& v, HeadlessOptions& o, std::string& error) {
    const size_t x = v.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !wholeNumber(std::string_view(v).substr(0, x), w) ||
        !wholeNumber(std::string_view(v).substr(x + 1), h)) {
        error = "--frame takes WIDTHxHEIGHT in pixels, e.g. 480x800, got '" + v + "'";
        return false;
    }
    // Checked while still long long, so the narrowing to int below cannot lose anything.
    if (w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide) {
        error = "--frame sides must lie in 1.." + std::to_string(kMaxFrameSide) + ", got '" + v + "'";
        return false;
    }
    o.frameWidth = int(w);
    o.frameHeight = int(h);
    return true;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, HeadlessOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign, so --data=a=b gives the value a=b.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--headless" && !inlineValue) continue;
        if ((name == "--help" || name == "-h") && !inlineValue) {
            o.help = true;
            continue;
        }
        const bool known =
            name == "--frame" || name == "--data" || name == "--clock" || name == "--assets" || name == "--script";
        if (!known) {
            error = "unknown option '" + args[i] + "'";
            return false;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like: in "--data --help" the folder is
            // named --help.
            value = args[++i];
        } else {
            error = name + " needs a value";
            return false;
        }
        if (name == "--frame") {
            if (!parseFrame(value, o, error)) return false;
        } else if (name == "--clock") {
            long long c = 0;
            if (!wholeNumber(value, c) || c < 0) {
                error = "--clock takes whole seconds (0 or more), got '" + value + "'";
                return false;
            }
            o.clock = c;
        } else if (value.empty()) {
            error = name + " needs a non-empty value";
            return false;
        } else if (name == "--data") {
            o.dataDir = value;
        } else if (name == "--assets") {
            o.assetsDir = value;
        } else {
            o.scriptFile = value;
        }
    }
    return true;
}

bool wantsHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0) return true;
    return false;
}

}  // namespace df::player
