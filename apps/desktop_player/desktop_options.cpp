/*
 * Turns the argument list into one set of options or one error text, and picks the folder for
 * saved progress. The parse walks the arguments once from left to right, stops at the first bad
 * one, and then checks the combinations that show only when the whole line is known. The small
 * parsers just answer true or false; the caller words the message. No path is opened or checked
 * here.
 */
#include "desktop_player/desktop_options.h"

#include <cmath>
#include <cstdlib>

namespace df::desktop {

namespace {

// The whole string must be a number: "1.5" passes, "1.5x" leaves a rest and fails. strtod also
// reads "inf" and "nan", which isfinite turns away. out may be written even when the answer is
// false.
bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// w and h are written only on success, so a bad size leaves the defaults in place.
bool parseFrame(const std::string& s, int& w, int& h) {
    const size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    char* end = nullptr;
    const long a = std::strtol(s.c_str(), &end, 10);
    // The width must end exactly at the x: "48 0x800" stops at the space and is refused. "x800"
    // gets past this test with a width of 0 and falls to the range check.
    if (end != s.c_str() + x) return false;
    const std::string rest = s.substr(x + 1);
    const long b = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0') return false;
    // strtol clamps a number too big for a long, so this range also catches overflow and makes the
    // casts to int exact.
    if (a < 16 || b < 16 || a > 4096 || b > 4096) return false;
    w = int(a);
    h = int(b);
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: drummelfoss [options]\n"
           "  --frame WxH         device frame in pixels (default 480x800)\n"
           "  --scale F           window size as a fraction of the frame (default 1)\n"
           "  --data DIR          saved progress folder (default ~/.local/share/drummelfoss)\n"
           "  --assets DIR        folder holding the art sets\n"
           "  --record FILE       write what is played as a player script\n"
           "  --script FILE       play a script first (with --screenshot)\n"
           "  --screenshot FILE   write a PNG of the frame at the game time of the next --at\n"
           "  --at SECONDS        game seconds after the start for the screenshot before it\n"
           "  --clock SECONDS     wall clock at the start (default: now)\n"
           "  --help              this text\n"
           "keys: Escape/Backspace back, F3 draw statistics, F5 re-create the GL context,\n"
           "      F12 screenshot into the data folder\n";
}

OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult r;
    DesktopOptions& o = r.options;
    // True from a --screenshot until its --at; the two must come in pairs, in that order.
    bool pendingShot = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so "--data --help"
        // names a folder "--help". At the end of the line it sets the error, and the caller must
        // return at once.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the line still gives an error.
            o.help = true;
        } else if (a == "--frame") {
            if (!value(v)) return r;
            if (!parseFrame(v, o.frameWidth, o.frameHeight)) {
                r.error = "--frame wants WxH between 16 and 4096 pixels, not '" + v + "'";
                return r;
            }
        } else if (a == "--scale") {
            if (!value(v)) return r;
            double s = 0;
            if (!parseDouble(v, s) || s < 0.1 || s > 4) {
                r.error = "--scale wants a number between 0.1 and 4, not '" + v + "'";
                return r;
            }
            o.scale = float(s);
        } else if (a == "--data") {
            if (!value(o.dataDir)) return r;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return r;
        } else if (a == "--record") {
            if (!value(o.recordFile)) return r;
        } else if (a == "--script") {
            if (!value(o.scriptFile)) return r;
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            if (pendingShot) {
                r.error = "--screenshot " + o.screenshots.back().file + " has no --at";
                return r;
            }
            // The time stays 0 until the --at that must follow fills it in.
            o.screenshots.push_back({v, 0});
            pendingShot = true;
        } else if (a == "--at") {
            if (!value(v)) return r;
            double t = 0;
            if (!pendingShot) {
                r.error = "--at must follow --screenshot";
                return r;
            }
            if (!parseDouble(v, t) || t < 0 || t > 24 * 3600) {
                r.error = "--at wants seconds of game time, not '" + v + "'";
                return r;
            }
            o.screenshots.back().at = t;
            pendingShot = false;
        } else if (a == "--clock") {
            if (!value(v)) return r;
            double t = 0;
            if (!parseDouble(v, t) || t < 0) {
                r.error = "--clock wants seconds since 1970, not '" + v + "'";
                return r;
            }
            o.clockStart = static_cast<long long>(t);
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    if (pendingShot) {
        r.error = "--screenshot " + o.screenshots.back().file + " has no --at";
        return r;
    }
    // The player enters its scripted mode only when there are screenshots, so a script alone would
    // never be played.
    if (!o.scriptFile.empty() && o.screenshots.empty()) {
        r.error = "--script plays only with --screenshot";
        return r;
    }
    if (!o.recordFile.empty() && !o.screenshots.empty()) {
        r.error = "--record records play; it does not go with --screenshot";
        return r;
    }
    return r;
}

std::string defaultDataDir() {
    // A variable that is set but empty counts as unset. With neither variable the folder is
    // relative to the working directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/drummelfoss";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/drummelfoss";
    return "drummelfoss-data";
}

}  // namespace df::desktop
