// The worst chain reaction a tap can start: a board full of lane clearers and bombers,
// each blast and sweep setting off the next, until the board is empty.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "board_bench.h"

namespace {

void BM_ChainReactionFullBoard(benchmark::State& state) {
    df::bench::BoardInPlay round;
    if (!round.ready()) {
        state.SkipWithError("play never began");
        return;
    }
    InGameMainLayer* b = round.board;
    size_t allocs = 0, touchEnds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b->round().elapsedSeconds = 0;
        b->round().successStreak = 0;
        // Alternating lane clearers and bombers over the visible rows.
        for (int c = 0; c < 7; ++c) {
            for (int r = 0; r < 8; ++r) {
                const bool lane = (c + r) % 2 == 0;
                round.place(c, r, lane ? "laneClearer" : "bomberTile", lane ? Tile::kLaneClearer : Tile::kBomber);
            }
        }
        const eng::Vec2 at = b->grid[3][4]->getPosition();
        round.runtime->touchDown(1, at);
        state.ResumeTiming();
        const size_t a0 = df::bench::allocations();
        round.runtime->touchUp(1, at);
        allocs += df::bench::allocations() - a0;
        ++touchEnds;
        state.PauseTiming();
        round.runtime->frames(45);  // the blast animations and bursts burn out
        state.ResumeTiming();
    }
    state.counters["allocs_per_touch_end"] = touchEnds ? double(allocs) / double(touchEnds) : 0;
}
BENCHMARK(BM_ChainReactionFullBoard)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(5);

}  // namespace
