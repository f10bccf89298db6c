// CPU time of one touch end that removes a 20-tile chain: removal with its bursts, the
// score, the bookkeeping, the fall and refill of three rows, and the clean-up.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "board_bench.h"

namespace {

// Along row 0, back along row 1, along row 2: twenty tiles, each in line with the last.
std::vector<std::pair<int, int>> twentyChain() {
    std::vector<std::pair<int, int>> path;
    for (int c = 0; c < 7; ++c) path.push_back({c, 0});
    for (int c = 6; c >= 0; --c) path.push_back({c, 1});
    for (int c = 0; c < 6; ++c) path.push_back({c, 2});
    return path;
}

void BM_TouchEndTwentyChain(benchmark::State& state) {
    df::bench::BoardInPlay round;
    if (!round.ready()) {
        state.SkipWithError("play never began");
        return;
    }
    InGameMainLayer* b = round.board;
    df::headless::Runtime& rt = *round.runtime;
    const auto path = twentyChain();
    size_t allocs = 0, touchEnds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b->round().elapsedSeconds = 0;  // the round never runs out
        b->round().successStreak = 0;   // nor does the insane bonus start
        for (const auto& [c, r] : path) round.place(c, r, "red");
        rt.touchDown(1, b->grid[0][0]->getPosition());
        for (size_t i = 1; i < path.size(); ++i) {
            rt.touchMove(1, b->grid[path[i].first][path[i].second]->getPosition());
        }
        const eng::Vec2 end = b->grid[path.back().first][path.back().second]->getPosition();
        if (b->round().chainLength != 20) {
            state.SkipWithError("the chain did not take twenty tiles");
            break;
        }
        state.ResumeTiming();
        const size_t a0 = df::bench::allocations();
        rt.touchUp(1, end);
        allocs += df::bench::allocations() - a0;
        ++touchEnds;
        state.PauseTiming();
        // A brisk player's pace: the bursts of this touch burn out before the next.
        rt.frames(45);
        state.ResumeTiming();
    }
    state.counters["allocs_per_touch_end"] = touchEnds ? double(allocs) / double(touchEnds) : 0;
}
BENCHMARK(BM_TouchEndTwentyChain)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
