// CPU time of one touch end that removes a 20-tile chain: removal with its bursts, the
// score, the bookkeeping, the fall and refill of three rows, and the clean-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "df_headless/runtime.h"
#include "eng/user_default.h"
#include "shell/entry.h"
#include "shell/game_scene.h"
#include "shell/my_singleton.h"

namespace {

// Along row 0, back along row 1, along row 2: twenty tiles, each in line with the last.
std::vector<std::pair<int, int>> twentyChain() {
    std::vector<std::pair<int, int>> path;
    for (int c = 0; c < 7; ++c) path.push_back({c, 0});
    for (int c = 6; c >= 0; --c) path.push_back({c, 1});
    for (int c = 0; c < 6; ++c) path.push_back({c, 2});
    return path;
}

void paint(InGameMainLayer* b, int c, int r, const char* name) {
    b->removeTileAt(c, r);
    Box* t = Box::box(name, true, true);
    b->grid[c][r] = t;
    t->setPosition(b->cellPosition(t, c, r));
    b->addChild(t, 0);
}

void BM_TouchEndTwentyChain(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "df-touch-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const char* assets = std::getenv("DF_ASSETS");
    {
        df::headless::Runtime rt({480, 800, 1700000000, assets ? assets : ""});
        eng::setUserDefaultDirectory(dir);
        MySingleton::resetForTests();
        shellSurfaceCreated(480, 800);
        rt.advance(7.0);
        GameScene::sharedScene()->addGameLayer(nullptr);
        InGameMainLayer* b = InGameMainLayer::sharedScene();
        for (int i = 0; i < 600 && !b->isTouchEnabled(); ++i) rt.frames(1);
        GameScene::sharedScene()->isSoundOn = false;

        const auto path = twentyChain();
        for (auto _ : state) {
            state.PauseTiming();
            b->elapsedSeconds = 0;  // the round never runs out
            b->successStreak = 0;   // nor does the insane bonus start
            for (const auto& [c, r] : path) paint(b, c, r, "red");
            rt.touchDown(1, b->grid[0][0]->getPosition());
            for (size_t i = 1; i < path.size(); ++i) {
                rt.touchMove(1, b->grid[path[i].first][path[i].second]->getPosition());
            }
            const eng::Vec2 end = b->grid[path.back().first][path.back().second]->getPosition();
            if (b->chainLength != 20) {
                state.SkipWithError("the chain did not take twenty tiles");
                break;
            }
            state.ResumeTiming();
            rt.touchUp(1, end);
            state.PauseTiming();
            // A brisk player's pace: the bursts of this touch burn out before the next.
            rt.frames(45);
            state.ResumeTiming();
        }
        shellShutdown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_TouchEndTwentyChain)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
