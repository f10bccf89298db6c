#pragma once
// A round in play on the headless host for benchmarks: a scratch data folder, the boot to
// the menu, a new board run until play begins, sound off. Torn down with the object.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "df_headless/runtime.h"
#include "model/tile.h"
#include "model/tile_kinds.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/entry.h"
#include "shell/game_scene.h"

namespace df::bench {

class BoardInPlay {
public:
    BoardInPlay() {
        dir_ = (std::filesystem::temp_directory_path() / "df-bench-XXXXXX").string();
        if (!mkdtemp(dir_.data())) return;
        const char* assets = std::getenv("DF_ASSETS");
        if (!assets) assets = DF_BENCH_ASSETS;
        runtime = std::make_unique<df::headless::Runtime>(
            df::headless::RuntimeOptions{480, 800, 1700000000, assets ? assets : "", dir_});
        shellSurfaceCreated(480, 800);
        runtime->advance(7.0);
        GameScene::sharedScene()->addGameLayer(nullptr);
        board = InGameMainLayer::sharedScene();
        for (int i = 0; i < 600 && !board->isTouchEnabled(); ++i) runtime->frames(1);
        Session::current()->isSoundOn = false;
    }
    ~BoardInPlay() {
        if (runtime) {
            shellShutdown();
            runtime.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    bool ready() const { return board && board->isTouchEnabled(); }

    // Replaces a cell's tile by a new tile of the named kind, on its cell.
    void place(int c, int r, const char* name, int powerKind = Tile::kPlain) {
        board->removeTileAt(c, r);
        board->round().grid.put(c, r, Tile::made(*findTileKind(name), powerKind));
        Box* t = Box::box(name, true, true);
        board->grid[c][r] = t;
        t->setPosition(board->cellPosition(t, c, r));
        board->addChild(t, 0);
    }

    std::unique_ptr<df::headless::Runtime> runtime;
    InGameMainLayer* board = nullptr;

private:
    std::string dir_;
};

}  // namespace df::bench
