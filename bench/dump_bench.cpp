// Cost of the headless player's `dump` as the store grows: the whole state as one JSON
// line, beside the floor of walking the store's entries once. A dump that is linear in
// the keys keeps the same ratio to the floor at every size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "df_headless/runtime.h"
#include "eng/key_value_store.h"
#include "eng/user_default.h"
#include "script/json_state.h"

namespace {

class StoreOfSize {
public:
    explicit StoreOfSize(long long keys) {
        dir_ = (std::filesystem::temp_directory_path() / "df-dump-bench-XXXXXX").string();
        if (!mkdtemp(dir_.data())) return;
        runtime = std::make_unique<df::headless::Runtime>(df::headless::RuntimeOptions{480, 800, 1700000000, "", dir_});
        eng::KeyValueStore* store = eng::userDefault();
        // Every type the store holds, as a game that kept many counters would leave them.
        for (long long i = 0; i < keys; ++i) {
            const std::string key = "key" + std::to_string(i);
            switch (i % 4) {
                case 0: store->setInteger(key, int(i)); break;
                case 1: store->setBool(key, i % 8 == 1); break;
                case 2: store->setString(key, "text " + std::to_string(i)); break;
                default: store->setDouble(key, double(i) / 7); break;
            }
        }
    }
    ~StoreOfSize() {
        runtime.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::unique_ptr<df::headless::Runtime> runtime;

private:
    std::string dir_;
};

void BM_DumpLine(benchmark::State& state) {
    StoreOfSize s(state.range(0));
    if (!s.runtime) {
        state.SkipWithError("no scratch directory");
        return;
    }
    for (auto _ : state) {
        const std::string line = df::player::jsonLine(df::player::dumpState());
        benchmark::DoNotOptimize(line.data());
    }
}

void BM_StoreEntriesFloor(benchmark::State& state) {
    StoreOfSize s(state.range(0));
    if (!s.runtime) {
        state.SkipWithError("no scratch directory");
        return;
    }
    for (auto _ : state) {
        const auto entries = eng::userDefault()->entries();
        benchmark::DoNotOptimize(entries.data());
    }
}

// DF_DUMP_BENCH_MAX_KEYS lowers the largest store, for a run against a slower dump.
long long maxKeys() {
    const char* v = std::getenv("DF_DUMP_BENCH_MAX_KEYS");
    return v ? std::atoll(v) : 300000;
}

// Each size's dump right beside its floor, so a drift of the machine's speed shows in both.
const bool registered = [] {
    for (long long n : {1000LL, 3000LL, 10000LL, 30000LL, 100000LL, 300000LL}) {
        if (n > maxKeys()) break;
        for (auto* b : {benchmark::RegisterBenchmark("BM_DumpLine", BM_DumpLine),
                        benchmark::RegisterBenchmark("BM_StoreEntriesFloor", BM_StoreEntriesFloor)})
            b->Arg(n)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    }
    return true;
}();

}  // namespace
