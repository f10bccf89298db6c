// Cost of one durable save of the game's store: its 19 progress keys and the
// rating prompt's 7 counters. On a real disk the fsyncs dominate; on tmpfs
// they are nearly free, which leaves encoding, writing and renaming.
#include "eng/key_value_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& base) {
        std::string pattern = base + "/df-store-bench-XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;  // empty when the base directory is not usable
};

void fillGameKeys(eng::KeyValueStore& store) {
    for (const char* key :
         {"GameRounds", "CurrentLevel", "HighScore", "TotalStar", "CurrentLevelStarCount", "TotalCoins", "GoldBricks",
          "Life", "StartTime", "isTimeAdded", "CountLaneClear", "CountTimerUsed", "CountStarUsed", "CountSplashUsed"}) {
        store.setInteger(key, 1234);
    }
    for (const char* key : {"InfiniteLife", "TimerBonus", "SplashBonus", "StarBonus", "DestroyerBonus"}) {
        store.setBool(key, false);
    }
    store.setInteger("kAppiraterCurrentVersion", 17);
    store.setString("kAppiraterFirstUseDate", "1718000000");
    store.setInteger("kAppiraterUseCount", 12);
    store.setInteger("kAppiraterSignificantEventCount", 0);
    store.setBool("kAppiraterRatedCurrentVersion", false);
    store.setBool("kAppiraterDeclinedToRate", false);
    store.setDouble("kAppiraterReminderRequestDate", 0.0);
}

void BM_StoreFlush(benchmark::State& state, const char* base) {
    ScratchDir dir(base);
    if (dir.path.empty()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    eng::KeyValueStore store(dir.path);
    fillGameKeys(store);
    int rounds = 0;
    for (auto _ : state) {
        store.setInteger("GameRounds", ++rounds);  // a real change, so every flush writes
        if (!store.flush()) {
            state.SkipWithError(store.lastError().c_str());
            break;
        }
    }
    state.counters["keys"] = static_cast<double>(store.entries().size());
}
BENCHMARK_CAPTURE(BM_StoreFlush, disk_tmp, "/tmp")->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_StoreFlush, tmpfs_dev_shm, "/dev/shm")->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StoreOpen(benchmark::State& state) {
    ScratchDir dir("/dev/shm");
    if (dir.path.empty()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    {
        eng::KeyValueStore store(dir.path);
        fillGameKeys(store);
        store.flush();
        store.setInteger("GameRounds", 2);
        store.flush();  // now with a backup as well
    }
    for (auto _ : state) {
        eng::KeyValueStore store(dir.path);
        benchmark::DoNotOptimize(store.getInteger("GameRounds"));
    }
}
BENCHMARK(BM_StoreOpen)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
