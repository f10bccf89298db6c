// The monkey soak from the command line: one seed, a number of rounds, figures at the end.
// A broken invariant prints the seed, the event and the command that replays the run.
//
//   df_soak --seed N --rounds R [--frame WxH] [--pace P] [--script FILE] [--keep]
//           [--replay PLAYER]
//
// --replay runs the written script through the real player afterwards and checks that it
// ends in the very state the soak ended in.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "monkey.h"

namespace {

namespace fs = std::filesystem;

// Returns 2 so that main can end with `return usage(...)`. A broken soak or replay returns 1
// instead, which lets a caller tell a mistyped command from a failed run.
int usage(const std::string& why) {
    std::cerr << "df_soak: " << why
              << "\nusage: df_soak --seed N --rounds R [--frame WxH] [--pace P] "
                 "[--script FILE] [--keep] [--replay PLAYER]\n";
    return 2;
}

// Frames of real phones; the seed picks one unless --frame does.
constexpr int kFrames[][2] = {{480, 800}, {320, 480}, {480, 854}, {720, 1280}, {800, 1280}, {1080, 1920}, {800, 1232}};

// Wraps a string as one word for a POSIX shell. Inside single quotes only the quote itself is
// special, so each one closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string replayCommand(const soak::Options& o, const std::string& player) {
    // The frame and clock come from the same Options the soak ran with, so the player starts from
    // the same settings. The text is both printed for people and run through popen, hence the
    // quoted paths.
    return quoted(player) + " --headless --frame " + std::to_string(o.frameWidth) + "x" +
           std::to_string(o.frameHeight) + " --clock " + std::to_string(o.clock) + " --script " + quoted(o.scriptPath);
}

// The last dump the player prints for the script, without its event and time.
bool playerDump(const std::string& command, nlohmann::json& out, std::string& error) {
    FILE* p = popen(command.c_str(), "r");
    // The comma expression stores the message first and then returns false.
    if (!p) return error = "cannot run " + command, false;
    std::string line, last;
    char buffer[65536];
    while (fgets(buffer, sizeof buffer, p)) {
        // fgets hands over at most 65535 characters at a time, so a longer dump arrives in pieces;
        // they gather here until the newline shows that the line is whole.
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            // A later dump replaces an earlier one, which leaves the state at the end of the
            // script. The match is on raw text, so it relies on the player printing no space after
            // the colon.
            if (line.find("\"event\":\"dump\"") != std::string::npos) last = line;
            line.clear();
        }
    }
    // pclose waits for the player and gives its wait status, which is zero only after a normal
    // exit with code 0; a player killed by a signal fails here too.
    const int status = pclose(p);
    if (status != 0) return error = "the player exited with status " + std::to_string(status), false;
    if (last.empty()) return error = "the player printed no dump", false;
    out = nlohmann::json::parse(last);
    // These two keys are dropped because main compares the rest for equality with the state the
    // soak returned.
    out.erase("event");
    out.erase("time");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    soak::Options o;
    bool frameGiven = false, keep = false;
    std::string replayWith;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it. At the end of the list it gives an empty
        // string, which the number parsers reject by throwing, so `--seed` with nothing after it
        // ends in usage.
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        try {
            if (a == "--seed")
                o.seed = std::stoull(value());
            else if (a == "--rounds")
                o.rounds = std::stol(value());
            else if (a == "--max-events")
                o.maxEvents = std::stol(value());
            else if (a == "--pace")
                o.pace = std::max(1, std::stoi(value()));
            else if (a == "--script")
                o.scriptPath = value();
            else if (a == "--keep")
                keep = true;
            else if (a == "--replay")
                replayWith = value();
            else if (a == "--frame") {
                const std::string f = value();
                // For 480x800 the x is at index 3, giving 480 and 800. An empty width or height
                // makes stoi throw.
                const size_t x = f.find('x');
                if (x == std::string::npos) return usage("--frame takes WxH");
                o.frameWidth = std::stoi(f.substr(0, x));
                o.frameHeight = std::stoi(f.substr(x + 1));
                frameGiven = true;
            } else {
                return usage("unknown argument '" + a + "'");
            }
        } catch (const std::exception&) {
            return usage("bad value for " + a);
        }
    }
    if (!frameGiven) {
        // Seed 9 with the seven frames gives index 2, so 480x854. Reordering or extending the
        // table changes which frame a seed runs with.
        const auto& f = kFrames[o.seed % std::size(kFrames)];
        o.frameWidth = f[0];
        o.frameHeight = f[1];
    }
    // The start time depends on the seed alone, so the same seed gets the same clock: seed 1
    // starts at 1700000017. The modulo keeps the offset at or below 1699983.
    o.clock = 1700000000 + static_cast<long long>(o.seed % 100000) * 17;
    if (o.scriptPath.empty())
        o.scriptPath = (fs::temp_directory_path() / ("df-soak-" + std::to_string(o.seed) + ".script")).string();
    // An absolute path lets the printed replay command work from another directory.
    o.scriptPath = fs::absolute(o.scriptPath).string();

    soak::Figures f;
    std::string failure, dump;
    // The dump is requested only for a replay, because playerDump needs one at the end of the
    // script to compare with.
    const bool ok = soak::run(o, f, failure, replayWith.empty() ? nullptr : &dump);
    std::printf(
        "soak seed %llu frame %dx%d: %ld rounds, %ld events, %ld touch ends (%ld scored, %ld power payments, "
        "%ld insane), %ld store writes, %ld menu node checks, %ld rating prompts, %ld backgrounds, "
        "%.2f simulated hours\n",
        static_cast<unsigned long long>(o.seed), o.frameWidth, o.frameHeight, f.rounds, f.events, f.touchEnds,
        f.scoringTouches, f.powerPayments, f.insaneTouches, f.storeWrites, f.menuChecks, f.ratingPrompts, f.backgrounds,
        f.gameSeconds / 3600.0);
    if (!ok) {
        // Returning here skips the removal at the end, so the script stays on disk for the printed
        // command.
        std::printf("soak FAILED: %s\nreplay: %s\n", failure.c_str(),
                    replayCommand(o, replayWith.empty() ? "drummelfoss" : replayWith).c_str());
        return 1;
    }
    if (!replayWith.empty()) {
        nlohmann::json replayed;
        std::string error;
        if (!playerDump(replayCommand(o, replayWith), replayed, error)) {
            std::printf("soak FAILED: replay: %s\n", error.c_str());
            return 1;
        }
        const nlohmann::json own = nlohmann::json::parse(dump);
        if (replayed != own) {
            std::printf("soak FAILED: the player's replay of %s ends elsewhere:\n  soak   %s\n  player %s\n",
                        o.scriptPath.c_str(), own.dump().c_str(), replayed.dump().c_str());
            return 1;
        }
        std::printf("replay: the player ends in the same state\n");
    }
    // Reached only on success. Without --keep this also deletes a script whose path was given with
    // --script.
    if (!keep) fs::remove(o.scriptPath);
    return 0;
}
