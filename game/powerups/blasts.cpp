// Tapping power tiles: the dispatch of the touch end, the bomber's blast and the lane sweeps.
#include <cmath>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/audio.h"
#include "eng/particle_system.h"
#include "screens/k4_animation.h"
#include "shell/game_scene.h"
#include "shell/my_singleton.h"
#include "shell/sound_files.h"

namespace {

// Rates are ten times higher while the insane bonus runs.
int rate(const InGameMainLayer* board, int normal) { return board->insaneBonusOn ? normal * 10 : normal; }

void addScore(int points) { MySingleton::sharedGameManager()->currentScore += points; }

void playIfSoundOn(const char* file) {
    if (GameScene::sharedScene()->isSoundOn) eng::Audio::get()->playEffect(file);
}

}  // namespace

void InGameMainLayer::tapDispatch(eng::Vec2 endPoint) {
    if (!tapArmed) return;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            Box* tile = grid[c][r];
            if (!tile || !tile->getBoundingBox().containsPoint(endPoint)) continue;
            // The tile stays a valid object while its effect clears it from the board.
            eng::RefGuard keep(tile);
            switch (tile->powerKind) {
                case Box::kBomber:
                    bombFired = Box::kBomber;
                    tile->powerKind = Box::kPlain;
                    BombBlast(c, r);
                    addScore(bombClearedCount * rate(this, 600));
                    playIfSoundOn(sounds::kBomberBlast.file);
                    return;
                case Box::kLaneClearer:
                    GameScene::sharedScene()->global_CountLaneClear += 1;
                    laneFired = Box::kLaneClearer;
                    tile->powerKind = Box::kLaneClearerFiring;
                    LaneCleanerRow(c, r);
                    if (grid[c][r] == tile) tile->powerKind = Box::kPlain;
                    LaneCleanerCol(c, r);
                    addScore(laneClearedCount * rate(this, 240));
                    playIfSoundOn(sounds::kLaneSweep.file);
                    return;
                case Box::kStar:
                    starTileOnBoard = false;
                    tile->powerKind = Box::kPlain;
                    StarPower(c, r);
                    addScore(starClearedCount * rate(this, 1800));
                    return;
                case Box::kColourRemover:
                    removerStreak = 0;
                    removerFired = Box::kColourRemover;
                    tile->powerKind = Box::kPlain;
                    removerTileOnBoard = false;
                    SameTileRemove(tile);
                    addScore(removerClearedCount * rate(this, 1200));
                    return;
                case Box::kSplash:
                    GameScene::sharedScene()->global_CountSplashUsed += 1;
                    splashStreak = 0;
                    splashFired = Box::kSplash;
                    tile->powerKind = Box::kPlain;
                    splashTileOnBoard = false;
                    SpalshPower(c, r, tile->colourId);
                    return;
                case Box::kTimer:
                    GameScene::sharedScene()->global_CountTimerUsed += 1;
                    timerStreak = 0;
                    timerTileOnBoard = false;
                    timerFired = Box::kTimer;
                    tile->powerKind = Box::kPlain;
                    TimerPower(c, r);
                    return;
                default:
                    // A plain tile under the point fires nothing; a power tile sharing its edge may.
                    break;
            }
        }
    }
}

namespace {

// Bombers, lane clearers and timers reached by a blast or a sweep go off in turn.
bool setOffInArea(InGameMainLayer* b, int i, int j) {
    Box* tile = b->grid[i][j];
    eng::RefGuard keep(tile);
    switch (tile->powerKind) {
        case Box::kLaneClearer:
            b->laneFired = Box::kLaneClearer;
            tile->powerKind = Box::kLaneClearerFiring;
            b->LaneCleanerRow(i, j);
            if (b->grid[i][j] == tile) tile->powerKind = Box::kPlain;
            b->LaneCleanerCol(i, j);
            addScore(b->laneClearedCount * rate(b, 240));
            return true;
        case Box::kBomber:
            b->bombFired = Box::kBomber;
            tile->powerKind = Box::kPlain;
            b->BombBlast(i, j);
            addScore(b->bombClearedCount * rate(b, 600));
            return true;
        case Box::kTimer:
            GameScene::sharedScene()->global_CountTimerUsed += 1;
            b->timerStreak = 0;
            b->timerTileOnBoard = false;
            b->timerFired = Box::kTimer;
            tile->powerKind = Box::kPlain;
            b->TimerPower(i, j);
            return true;
        default:
            return false;
    }
}

}  // namespace

void InGameMainLayer::BombBlast(int column, int row) {
    for (int i = column - 1; i <= column + 1; ++i) {
        for (int j = row - 1; j <= row + 1; ++j) {
            if (i < 0 || i > 6 || j < 0 || j > 7) continue;  // the spawn row is never blasted
            Box* tile = grid[i][j];
            if (!tile) continue;
            if (setOffInArea(this, i, j)) continue;
            k4Animation* blast = k4Animation::initK4Animation();
            blast->createAnimation("greenBombBlast", 11, 0.03f, 1);
            const eng::Vec2 p = tile->getPosition();
            blast->setAnimPosition(static_cast<int>(p.x), static_cast<int>(p.y));
            addChild(blast);
            removeTileAt(i, j);
            bombClearedCount += 1;
        }
    }
}

namespace {

void laneClear(InGameMainLayer* b, int i, int j) {
    Box* tile = b->grid[i][j];
    eng::ParticleSystem* burst = eng::ParticleSystem::create("lotus_blast.plist");
    burst->setPosition(tile->getPosition());
    b->addChild(burst);
    b->removeTileAt(i, j);
    b->laneClearedCount += 1;
}

}  // namespace

void InGameMainLayer::LaneCleanerRow(int column, int row) {
    for (int i = 0; i < kColumns; ++i) {
        Box* tile = grid[i][row];
        if (!tile || tile->powerKind == Box::kLaneClearerFiring) continue;
        if (setOffInArea(this, i, row)) continue;
        if (tile->powerKind == Box::kPlain || tile->powerKind == Box::kSuper) laneClear(this, i, row);
    }
}

void InGameMainLayer::LaneCleanerCol(int column, int row) {
    for (int j = 0; j < kVisibleRows; ++j) {
        Box* tile = grid[column][j];
        if (!tile) continue;
        if (setOffInArea(this, column, j)) continue;
        if (tile->powerKind == Box::kPlain || tile->powerKind == Box::kSuper) laneClear(this, column, j);
    }
}
