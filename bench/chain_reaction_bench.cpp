// The worst chain reaction a tap can start: a board full of lane clearers and bombers,
// each blast and sweep setting off the next, until the board is empty.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "df_headless/runtime.h"
#include "eng/user_default.h"
#include "shell/entry.h"
#include "shell/game_scene.h"
#include "shell/my_singleton.h"

namespace {

void place(InGameMainLayer* b, int c, int r, const char* name, int kind) {
    b->removeTileAt(c, r);
    Box* t = Box::box(name, true, true);
    t->powerKind = kind;
    b->grid[c][r] = t;
    t->setPosition(b->cellPosition(t, c, r));
    b->addChild(t, 0);
}

void BM_ChainReactionFullBoard(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "df-chain-bench-XXXXXX").string();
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

        for (auto _ : state) {
            state.PauseTiming();
            b->elapsedSeconds = 0;
            b->successStreak = 0;
            // Alternating lane clearers and bombers over the visible rows.
            for (int c = 0; c < 7; ++c) {
                for (int r = 0; r < 8; ++r) {
                    const bool lane = (c + r) % 2 == 0;
                    place(b, c, r, lane ? "laneClearer" : "bomberTile",
                          lane ? Box::kLaneClearer : Box::kBomber);
                }
            }
            const eng::Vec2 at = b->grid[3][4]->getPosition();
            rt.touchDown(1, at);
            state.ResumeTiming();
            rt.touchUp(1, at);
            state.PauseTiming();
            rt.frames(45);  // the blast animations and bursts burn out
            state.ResumeTiming();
        }
        state.counters["board_score"] = double(MySingleton::sharedGameManager()->currentScore);
        shellShutdown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_ChainReactionFullBoard)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(5);

}  // namespace
