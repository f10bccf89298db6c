// Setting off power tiles: the tap dispatch of the touch end, and the tiles a blast or a
// sweep reaches. What each kind does, pays and counts comes from its row.
#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/audio.h"
#include "model/saturating_add.h"
#include "powerups/power_tile_kinds.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/sound_files.h"

namespace {

void setOff(InGameMainLayer& board, const PowerTileKind& kind, Box* tile, int column, int row,
            PowerTileTrigger trigger) {
    // The tile stays a valid object while its effect clears it from the board.
    eng::RefGuard keep(tile);
    Session* session = Session::current();
    Progress& progress = session->progress;
    if (kind.countedTriggers & trigger) progress.*kind.savedCounter = saturatingAdd(progress.*kind.savedCounter, 1);
    if (kind.firingResetsStreak) board.*kind.streak.member = 0;
    if (kind.fired) board.*kind.fired.member = kind.code;
    if (kind.onBoard) board.*kind.onBoard.member = false;
    tile->powerKind = Box::kPlain;
    kind.effect(board, *tile, column, row);
    // Each payment takes the running count of this touch, tiles paid for before included.
    if (kind.payout) {
        MySingleton::sharedGameManager()->currentScore += board.*kind.cleared.member * payoutPoints(kind, board);
    }
    if (trigger == kTapped && kind.tapSound && session->isSoundOn) eng::Audio::get()->playEffect(kind.tapSound->file);
}

}  // namespace

void InGameMainLayer::tapDispatch(eng::Vec2 endPoint) {
    if (!tapArmed) return;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            Box* tile = grid[c][r];
            if (!tile || !tile->getBoundingBox().containsPoint(endPoint)) continue;
            const PowerTileKind* kind = findPowerTileKind(tile->powerKind);
            // A tile that no tap sets off fires nothing; a power tile sharing its edge may.
            if (!kind || !(kind->triggers & kTapped)) continue;
            setOff(*this, *kind, tile, c, r, kTapped);
            return;
        }
    }
}

bool InGameMainLayer::setOffReachedTile(int column, int row) {
    Box* tile = grid[column][row];
    const PowerTileKind* kind = findPowerTileKind(tile->powerKind);
    if (!kind || !(kind->triggers & kReachedInArea)) return false;
    setOff(*this, *kind, tile, column, row, kReachedInArea);
    return true;
}
