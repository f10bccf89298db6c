// Kills the real headless player with SIGKILL at random moments while it plays round after
// round on one data folder, then checks that nothing it had acknowledged is lost: the store
// reopens cleanly and the next player boots and reports at least the acknowledged values.
//
//   df_kill_player --player PATH --kills N [--seed S] [--data DIR]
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

#include <nlohmann/json.hpp>

#include "eng/key_value_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Keys that only grow while the game is played on one version.
const char* const kGrowing[] = {"GameRounds", "TotalCoins", "HighScore", "kAppiraterUseCount"};

using Values = std::map<std::string, long long>;

struct Run {
    std::vector<Values> dumps;  // the store of each dump, in order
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
                drag += " " + std::to_string(77 + 55 * std::min(c, 6)) + " " + std::to_string(145 + 55 * std::min(w, 7));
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
    bool open = true;
    while (open) {
        if (killAfter >= 0 && !run.killed && elapsed() >= killAfter) {
            kill(pid, SIGKILL);
            run.killed = true;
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
        if (got < a->second) s += std::string(s.empty() ? "" : ", ") + key + " " + std::to_string(a->second) + " -> " + std::to_string(got);
    }
    return s;
}

Values valuesOf(const eng::KeyValueStore& store) {
    Values v;
    for (const auto& e : store.entries())
        if (e.type == eng::KeyValueStore::Entry::Type::Integer) v[e.key] = e.i;
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    std::string player, dataArg;
    long kills = 100;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--player") player = v;
        else if (a == "--kills") kills = std::stol(v);
        else if (a == "--seed") seed = unsigned(std::stoul(v));
        else if (a == "--data") dataArg = v;
    }
    if (player.empty()) {
        std::fprintf(stderr, "usage: df_kill_player --player PATH --kills N [--seed S] [--data DIR]\n");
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
    const std::string storeFile = (data / "progress.store").string();

    // A whole run first: it must end cleanly, and its length spreads the kills over a run.
    Run calibration;
    std::string error;
    if (!runPlayer(player, data, script(rng, 4), -1, calibration, error) || calibration.resultScreens < 4) {
        std::printf("kill test FAILED: the unkilled run did not play its rounds (%s, %d result screens)\n",
                    error.c_str(), calibration.resultScreens);
        return 1;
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

    std::printf("kill test: %ld kills (%ld inside a write), %ld recoveries, %ld values lost, %ld corrupt opens; "
                "%ld acknowledged dumps, %ld result screens; at the end GameRounds %lld, TotalCoins %lld, HighScore %lld\n",
                done, midWrite, recoveries, lost, corrupt, acknowledgedDumps, results, acknowledged["GameRounds"],
                acknowledged["TotalCoins"], acknowledged["HighScore"]);
    if (!firstProblem.empty()) std::printf("kill test FAILED: %s (data folder %s)\n", firstProblem.c_str(), data.c_str());
    const bool ok = firstProblem.empty() && recoveries == done;
    if (ok && dataArg.empty()) fs::remove_all(data);
    return ok ? 0 : 1;
}
