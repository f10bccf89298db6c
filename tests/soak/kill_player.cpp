// Kills the real headless player with SIGKILL at random moments while it plays round after
// round on one data folder, then checks that nothing it had acknowledged is lost: the store
// reopens cleanly and the next player boots and reports at least the acknowledged values.
//
//   df_kill_player --player PATH --kills N [--faults K] [--seed S] [--data DIR]
//
// With --faults, each kind of damage a device can do to the store's files (a damaged
// generation, numbers at the top of their range, files of the earlier format, a directory,
// a FIFO or a link at one of the store's names) then gets a folder of its own and K kills,
// each after damaging the files anew: the first start after the damage must load the newest
// copy, or the previous one where the damage took the newest, and say so in its log.
//
// The player reads its script from standard input line by line, so a `dump` it prints comes
// after every command before it, and with them every flush of the store, has returned.
// Those dumps are the acknowledged values.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "eng/key_value_store.h"
#include "eng/log.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Keys that only grow while the game is played on one version.
const char* const kGrowing[] = {"GameRounds", "TotalCoins", "HighScore", "kAppiraterUseCount"};

using Values = std::map<std::string, long long>;

struct Run {
    std::vector<Values> dumps;      // the store of each dump, in order
    std::vector<std::string> logs;  // the debug log's lines
    int resultScreens = 0;
    bool killed = false;
    double seconds = 0;
};

// Rounds to the result screen, alternately through Retry and through the menu, with chains
// drawn at random on the 480x800 board.
std::string script(std::mt19937& rng, int rounds) {
    std::uniform_int_distribution<int> col(0, 6), row(0, 7), len(3, 3), coin(0, 1);
    std::string s = "start\nadvance 7.1\ndump\ntap 240 362\n";
    for (int r = 0; r < rounds; ++r) {
        s += "advance 6.5\n";
        for (int d = 0; d < 90; ++d) {
            int c = col(rng), w = row(rng);
            std::string drag = "drag";
            const bool vertical = coin(rng) == 1;
            for (int k = 0, n = len(rng); k < n; ++k) {
                drag +=
                    " " + std::to_string(77 + 55 * std::min(c, 6)) + " " + std::to_string(145 + 55 * std::min(w, 7));
                (vertical ? w : c) += 1;
            }
            s += drag + "\nadvance 0.2\n";
        }
        s += "advance 90\ndump\n";
        s += r % 2 == 0 ? "tap 360 230\n" : "tap 240 230\nadvance 1\ntap 240 362\n";
    }
    return s + "dump\n";
}

Values storeOf(const nlohmann::json& dump) {
    Values v;
    for (const auto& [k, x] : dump["store"].items())
        if (x.is_number_integer()) v[k] = x.get<long long>();
    return v;
}

// A run that takes this long has hung (a whole run takes seconds, even under the sanitizers).
constexpr double kHungAfter = 120;

// Runs the player on the folder; with a deadline it is killed then, wherever it is.
bool runPlayer(const std::string& player, const fs::path& data, const std::string& text, double killAfter, Run& run,
               std::string& error) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return error = "pipe failed", false;
    const pid_t pid = fork();
    if (pid < 0) return error = "fork failed", false;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        close(in[1]);
        close(out[0]);
        execl(player.c_str(), player.c_str(), "--headless", "--data", data.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    std::string pending;
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    bool open = true, hung = false;
    while (open) {
        if (killAfter >= 0 && !run.killed && elapsed() >= killAfter) {
            kill(pid, SIGKILL);
            run.killed = true;
        }
        if (!run.killed && !hung && elapsed() >= kHungAfter) {
            kill(pid, SIGKILL);
            hung = true;
        }
        pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        const bool feeding = in[1] >= 0 && written < text.size();
        const int wait = killAfter >= 0 && !run.killed ? std::max(0, int((killAfter - elapsed()) * 1000)) : 1000;
        if (poll(fds, feeding ? 2 : 1, std::min(wait, 100)) < 0 && errno != EINTR) break;
        if (feeding && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in[1], text.data() + written, text.size() - written);
            if (n > 0) written += size_t(n);
            if (n < 0 && errno != EAGAIN) written = text.size();
        }
        if (in[1] >= 0 && written >= text.size()) {
            close(in[1]);  // end of the script
            in[1] = -1;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) {
                open = false;
            } else {
                pending.append(buffer, size_t(n));
                size_t nl;
                while ((nl = pending.find('\n')) != std::string::npos) {
                    const std::string line = pending.substr(0, nl);
                    pending.erase(0, nl + 1);
                    if (line.find("\"event\":\"log\"") != std::string::npos) {
                        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
                        if (!j.is_discarded() && j["text"].is_string())
                            run.logs.push_back(j["text"].get<std::string>());
                        continue;
                    }
                    if (line.find("\"event\":\"dump\"") == std::string::npos) continue;
                    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
                    if (j.is_discarded()) continue;
                    run.dumps.push_back(storeOf(j));
                    for (const auto& s : j["screens"])
                        if (s == "GameOverLayer") ++run.resultScreens;
                }
            }
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = elapsed();
    if (hung) return error = "the player was still running after " + std::to_string(int(kHungAfter)) + " s", false;
    if (!run.killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return error = "the player exited with status " + std::to_string(status), false;
    return true;
}

// Values of `now` smaller than the acknowledged ones, as text; empty when none went back.
std::string wentBack(const Values& acknowledged, const Values& now) {
    std::string s;
    for (const char* key : kGrowing) {
        const auto a = acknowledged.find(key);
        if (a == acknowledged.end()) continue;
        const auto n = now.find(key);
        const long long got = n == now.end() ? -1 : n->second;
        if (got < a->second)
            s += std::string(s.empty() ? "" : ", ") + key + " " + std::to_string(a->second) + " -> " +
                 std::to_string(got);
    }
    return s;
}

Values valuesOf(const eng::KeyValueStore& store) {
    Values v;
    for (const auto& e : store.entries())
        if (e.type == eng::KeyValueStore::Entry::Type::Integer) v[e.key] = e.i;
    return v;
}

// ---- Damage to the store's files, one kind per row, and what the next start must make of it.

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string crcHex(const std::string& text) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx",
                  crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    return hex;
}

// A store file with a new checksum, as a careful hand edit would make it: format 1
// covers the compact values, format 2 the compact file without "check".
std::string resealed(nlohmann::json doc) {
    doc.erase("check");
    doc["check"] = crcHex(doc["format"] == 1 ? doc["values"].dump() : doc.dump());
    return doc.dump(2);
}

// The integer values one store file holds on its own, if it is a valid copy.
std::optional<Values> fileValues(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return std::nullopt;
    std::string tmpl = (fs::temp_directory_path() / "df-kill-copy-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return std::nullopt;
    fs::copy_file(file, fs::path(tmpl) / "progress.store", ec);
    std::optional<Values> v;
    {
        eng::KeyValueStore store(tmpl);
        if (!ec && store.lastError().empty()) v = valuesOf(store);
    }
    fs::remove_all(tmpl, ec);
    return v;
}

// Puts something other than a file at p, whatever stood there.
void replaceWith(const fs::path& p, const std::function<void()>& make) {
    std::error_code ec;
    fs::remove_all(p, ec);
    make();
}

void directoryTree(const fs::path& p, const fs::path& victim) {
    fs::create_directories(p / "a" / "b");
    writeText(p / "x", "x");
    fs::create_symlink(victim, p / "a" / "b" / "victim");
}

void editGeneration(const fs::path& file, const std::function<std::string(nlohmann::json&)>& edit) {
    nlohmann::json doc = nlohmann::json::parse(readText(file));
    writeText(file, edit(doc));
}

struct Fault {
    const char* name;
    // The damage takes the newest copy, so the start loads the backup's values.
    bool takesNewest;
    // The file the start must name as damaged, with the reason; nullptr when nothing is damaged.
    const char* damaged;
    std::function<void(const fs::path& data, const fs::path& victim)> apply;
};

const char* const kVictimText = "not the store's";

const Fault kFaults[] = {
    {"the backup's generation raised past the current file's", false, ".bak: checksum mismatch",
     [](const fs::path& d, const fs::path&) {
         editGeneration(d / "progress.store.bak", [&](nlohmann::json& doc) {
             const auto current =
                 nlohmann::json::parse(readText(d / "progress.store"))["generation"].get<std::uint64_t>();
             doc["generation"] = current + 2;
             return doc.dump(2);
         });
     }},
    {"the current file's generation raised", true, ": checksum mismatch",
     [](const fs::path& d, const fs::path&) {
         editGeneration(d / "progress.store", [](nlohmann::json& doc) {
             doc["generation"] = doc["generation"].get<std::uint64_t>() + 2;
             return doc.dump(2);
         });
     }},
    {"the last generation, checksum-valid", false, nullptr,
     [](const fs::path& d, const fs::path&) {
         editGeneration(d / "progress.store", [](nlohmann::json& doc) {
             doc["generation"] = UINT64_MAX;
             return resealed(doc);
         });
     }},
    {"counts at the top of their range, checksum-valid", false, nullptr,
     [](const fs::path& d, const fs::path&) {
         eng::KeyValueStore store(d.string());
         for (const char* key : {"GameRounds", "TotalCoins", "kAppiraterUseCount"}) store.setInteger(key, INT_MAX);
         store.flush();
     }},
    {"both files in the earlier format", false, nullptr,
     [](const fs::path& d, const fs::path&) {
         for (const char* name : {"progress.store", "progress.store.bak"}) {
             editGeneration(d / name, [](nlohmann::json& doc) {
                 doc["format"] = 1;
                 return resealed(doc);
             });
         }
     }},
    {"a directory at the tmp's name", false, ".tmp: not a regular file",
     [](const fs::path& d, const fs::path& v) {
         replaceWith(d / "progress.store.tmp", [&] { directoryTree(d / "progress.store.tmp", v); });
     }},
    {"a directory in the backup's place", false, ".bak: not a regular file",
     [](const fs::path& d, const fs::path& v) {
         replaceWith(d / "progress.store.bak", [&] { directoryTree(d / "progress.store.bak", v); });
     }},
    {"a link at the tmp's name to a file elsewhere", false, ".tmp: not a regular file",
     [](const fs::path& d, const fs::path& v) {
         replaceWith(d / "progress.store.tmp", [&] { fs::create_symlink(v, d / "progress.store.tmp"); });
     }},
    {"a link in the backup's place to a file elsewhere", false, ".bak: not a regular file",
     [](const fs::path& d, const fs::path& v) {
         replaceWith(d / "progress.store.bak", [&] { fs::create_symlink(v, d / "progress.store.bak"); });
     }},
    {"a FIFO in the current file's place", true, ": not a regular file",
     [](const fs::path& d, const fs::path&) {
         replaceWith(d / "progress.store", [&] { mkfifo((d / "progress.store").c_str(), 0644); });
     }},
    {"a link to /dev/zero in the current file's place", true, ": not a regular file",
     [](const fs::path& d, const fs::path&) {
         replaceWith(d / "progress.store", [&] { fs::create_symlink("/dev/zero", d / "progress.store"); });
     }},
    {"a directory in the current file's place", true, ": not a regular file",
     [](const fs::path& d, const fs::path& v) {
         replaceWith(d / "progress.store", [&] { directoryTree(d / "progress.store", v); });
     }},
};

long long saturated(long long v) { return v >= INT_MAX ? INT_MAX : v; }

// Whether a dump made right after a start shows the expected progress: the same rounds,
// coins and high score, and the rating prompt's count one use on (or `uses` on).
bool startsFrom(const Values& expected, const Values& dump, std::initializer_list<long long> uses, std::string& why) {
    for (const char* key : {"GameRounds", "TotalCoins", "HighScore"}) {
        const auto e = expected.find(key), g = dump.find(key);
        const long long want = e == expected.end() ? 0 : e->second, got = g == dump.end() ? -1 : g->second;
        if (want != got)
            return why = std::string(key) + " " + std::to_string(got) + ", expected " + std::to_string(want), false;
    }
    const auto e = expected.find("kAppiraterUseCount"), g = dump.find("kAppiraterUseCount");
    const long long count = e == expected.end() ? 0 : e->second, got = g == dump.end() ? -1 : g->second;
    for (long long n : uses)
        if (got == saturated(count + n)) return true;
    return why = "kAppiraterUseCount " + std::to_string(got) + " after " + std::to_string(count), false;
}

bool anyLine(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    for (const std::string& l : lines)
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
}

bool isKind(const fs::path& p, fs::file_type type) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == type;
}

struct FaultTally {
    long kills = 0, recoveries = 0, saidSo = 0;
};

// K kills on a folder of its own, each after damaging it anew. An empty result is success.
std::string runFault(const Fault& f, const std::string& player, const fs::path& data, const fs::path& victim,
                     long kills, std::mt19937& rng, FaultTally& tally) {
    Run calibration;
    std::string error;
    if (!runPlayer(player, data, script(rng, 2), -1, calibration, error) || calibration.dumps.empty())
        return "the unkilled run failed: " + error;
    std::uniform_real_distribution<double> when(0.0, calibration.seconds);
    const fs::path current = data / "progress.store";
    const std::string reported = current.string() + (f.damaged ? f.damaged : "");
    for (long k = 0; k < kills; ++k) {
        const std::string at = "kill " + std::to_string(k) + ": ";
        const std::optional<Values> previous = fileValues(current.string() + ".bak");
        if (!previous) return at + "no valid backup to fall back to before the damage";
        f.apply(data, victim);
        std::optional<Values> expected = previous;
        if (!f.takesNewest) {
            eng::KeyValueStore store(data.string());
            expected = valuesOf(store);
        }

        Run run;
        if (!runPlayer(player, data, script(rng, 2), when(rng), run, error)) return at + "the player failed: " + error;
        if (run.killed) ++tally.kills;
        std::string why;
        if (!run.dumps.empty() && !startsFrom(*expected, run.dumps.front(), {1}, why))
            return at + "the first start after the damage showed " + why;
        for (size_t d = 1; d < run.dumps.size(); ++d) {
            if (const std::string back = wentBack(run.dumps[d - 1], run.dumps[d]); !back.empty())
                return at + "a dump went back: " + back;
        }
        // Until a save the damage is still there; after one it is gone.
        std::string still;
        Values reopened;
        {
            eng::KeyValueStore store(data.string());
            still = store.lastError();
            reopened = valuesOf(store);
            if (reopened.empty()) return at + "the store reopened empty: " + still;
        }
        const Values& acknowledged = run.dumps.empty() ? *expected : run.dumps.back();
        if (const std::string back = wentBack(acknowledged, reopened); !back.empty())
            return at + "the reopened store has " + back;
        const bool damageLeft = f.damaged && still.find(reported) != std::string::npos;
        if (!run.dumps.empty() && damageLeft) return at + "the damage outlived a save: " + still;

        Run boot;
        if (!runPlayer(player, data, "start\nadvance 7.1\ndump\n", -1, boot, error) || boot.dumps.empty())
            return at + "the player did not boot after the kill: " + error;
        if (run.dumps.empty() && !startsFrom(*expected, boot.dumps.front(), {1, 2}, why))
            return at + "the start after the damage showed " + why;
        if (const std::string back = wentBack(acknowledged, boot.dumps.back()); !back.empty())
            return at + "the next player booted with " + back;

        // The start that met the damage says which copy it loaded (a tmp the kill left may
        // be the newest) and why. Output the kill cut off before the player's first dump may
        // have taken that line with it.
        const std::string loaded = "store: loaded " + current.string();
        if (f.damaged) {
            const bool said = anyLine(run.logs, loaded, reported) || anyLine(boot.logs, loaded, reported);
            if (said) ++tally.saidSo;
            if (!said && (damageLeft || !run.dumps.empty()))
                return at + "no log line says \"" + loaded + "...; " + reported + "\"" +
                       (damageLeft ? " (the damage was left for the next start)" : "");
        }

        // After a whole run everything is in order again, and nothing outside was touched.
        {
            eng::KeyValueStore store(data.string());
            if (!store.lastError().empty()) return at + "after a whole run the store opened with: " + store.lastError();
            if (valuesOf(store) != boot.dumps.back())
                return at + "after a whole run the store differs from its last dump";
        }
        if (!isKind(current, fs::file_type::regular) || !isKind(current.string() + ".bak", fs::file_type::regular) ||
            fs::exists(fs::symlink_status(current.string() + ".tmp")))
            return at + "after a whole run the store's files are not a current file and a backup";
        if (nlohmann::json::parse(readText(current))["format"] != 2)
            return at + "the current file is not in the current format";
        if (readText(victim) != kVictimText) return at + "a file elsewhere was written through a link";
        ++tally.recoveries;
    }
    return {};
}

}  // namespace

// Plain kills while the player plays on one folder.
bool plainKills(const std::string& player, const fs::path& data, long kills, std::mt19937& rng) {
    const std::string storeFile = (data / "progress.store").string();

    // A whole run first: it must end cleanly, and its length spreads the kills over a run.
    Run calibration;
    std::string error;
    if (!runPlayer(player, data, script(rng, 4), -1, calibration, error) || calibration.resultScreens < 4) {
        std::printf("kill test FAILED: the unkilled run did not play its rounds (%s, %d result screens)\n",
                    error.c_str(), calibration.resultScreens);
        return false;
    }
    Values acknowledged = calibration.dumps.back();
    const double span = calibration.seconds;

    long done = 0, recoveries = 0, lost = 0, corrupt = 0, midWrite = 0, acknowledgedDumps = 0, results = 0;
    std::uniform_real_distribution<double> when(0.0, span);
    std::string firstProblem;
    auto problem = [&](const std::string& what) {
        if (firstProblem.empty()) firstProblem = "kill " + std::to_string(done) + ": " + what;
    };
    while (done < kills) {
        Run run;
        if (!runPlayer(player, data, script(rng, 4), when(rng), run, error)) {
            problem("the player failed: " + error);
            ++corrupt;
            break;
        }
        results += run.resultScreens;
        for (const Values& d : run.dumps) {
            if (const std::string back = wentBack(acknowledged, d); !back.empty()) {
                ++lost;
                problem("a dump went back: " + back);
            }
            acknowledged = d;
            ++acknowledgedDumps;
        }
        if (!run.killed) continue;  // the whole run finished before its moment came
        ++done;
        if (fs::exists(storeFile + ".tmp")) ++midWrite;

        // Reopening must find a whole copy; only an unfinished tmp may be damaged.
        {
            eng::KeyValueStore store(data.string());
            const std::string why = store.lastError();
            const bool onlyTmp = why.empty() || (why.find(".tmp:") != std::string::npos &&
                                                 why.find("progress.store:") == std::string::npos &&
                                                 why.find("progress.store.bak:") == std::string::npos &&
                                                 why.find("no valid copy") == std::string::npos);
            if (!onlyTmp || store.entries().empty()) {
                ++corrupt;
                problem("the store reopened with: " + why);
            }
            if (const std::string back = wentBack(acknowledged, valuesOf(store)); !back.empty()) {
                ++lost;
                problem("the reopened store has " + back);
            }
        }
        // And a fresh player boots on it and reports at least as much.
        Run boot;
        if (!runPlayer(player, data, "start\nadvance 7.1\ndump\n", -1, boot, error) || boot.dumps.empty()) {
            ++corrupt;
            problem("the player did not boot after the kill: " + error);
            break;
        }
        if (const std::string back = wentBack(acknowledged, boot.dumps.back()); !back.empty()) {
            ++lost;
            problem("the next player booted with " + back);
        } else {
            ++recoveries;
        }
        acknowledged = boot.dumps.back();
    }

    std::printf(
        "kill test: %ld kills (%ld inside a write), %ld recoveries, %ld values lost, %ld corrupt opens; "
        "%ld acknowledged dumps, %ld result screens; at the end GameRounds %lld, TotalCoins %lld, HighScore %lld\n",
        done, midWrite, recoveries, lost, corrupt, acknowledgedDumps, results, acknowledged["GameRounds"],
        acknowledged["TotalCoins"], acknowledged["HighScore"]);
    if (!firstProblem.empty())
        std::printf("kill test FAILED: %s (data folder %s)\n", firstProblem.c_str(), data.c_str());
    return firstProblem.empty() && recoveries == done;
}

// Every kind of damage on a folder of its own under data, with `kills` kills each.
bool faultKills(const std::string& player, const fs::path& data, long kills, std::mt19937& rng) {
    const fs::path victim = data / "elsewhere" / "victim";
    fs::create_directories(victim.parent_path());
    writeText(victim, kVictimText);
    FaultTally tally;
    int failed = 0;
    for (size_t k = 0; k < std::size(kFaults); ++k) {
        const fs::path folder = data / ("fault-" + std::to_string(k));
        fs::create_directories(folder);
        const std::string problem = runFault(kFaults[k], player, folder, victim, kills, rng, tally);
        if (!problem.empty()) {
            ++failed;
            std::printf("kill test FAILED: %s: %s (data folder %s)\n", kFaults[k].name, problem.c_str(),
                        folder.c_str());
        }
    }
    std::printf(
        "kill test over damage: %zu kinds, %ld kills, %ld recoveries, %ld starts said what they loaded, "
        "%d kinds failed\n",
        std::size(kFaults), tally.kills, tally.recoveries, tally.saidSo, failed);
    return failed == 0 && tally.recoveries == kills * static_cast<long>(std::size(kFaults));
}

int main(int argc, char** argv) {
    std::string player, dataArg;
    long kills = 100, faults = 0;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--player")
            player = v;
        else if (a == "--kills")
            kills = std::stol(v);
        else if (a == "--faults")
            faults = std::stol(v);
        else if (a == "--seed")
            seed = unsigned(std::stoul(v));
        else if (a == "--data")
            dataArg = v;
    }
    if (player.empty()) {
        std::fprintf(stderr, "usage: df_kill_player --player PATH --kills N [--faults K] [--seed S] [--data DIR]\n");
        return 2;
    }
    fs::path data = dataArg;
    if (data.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "df-kill-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return 1;
        data = tmpl;
    }
    fs::create_directories(data);
    std::mt19937 rng(seed);
    // The test's own opens of the store would otherwise report the damage on stderr.
    eng::setLogSink([](const std::string&) {});
    bool ok = kills <= 0 || plainKills(player, data, kills, rng);
    if (faults > 0) ok = faultKills(player, data, faults, rng) && ok;
    if (ok && dataArg.empty()) fs::remove_all(data);
    return ok ? 0 : 1;
}
