/*
 * Describes each power tile as one constant row: how it is earned, where it may land, how long it
 * stays, what sets it off and which board fields keep its state. The fields are member pointers,
 * so the functions at the end can reset and count by walking the rows without naming a power.
 * Static asserts check the rows during the build, because users of the table follow some of those
 * pointers without a null test. The lookup by code and the retirement order are worked out from
 * the same rows at compile time.
 */
#include "powerups/power_tile_kinds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "board/in_game_main_layer.h"
#include "model/power_up_switches.h"
#include "model/progress.h"
#include "shell/sound_files.h"

// The field and the name the state dump gives it, written once.
#define BOARD_FIELD(field) \
    { #field, &InGameMainLayer::field }
#define SWITCH_FIELD(field) \
    { #field, &PowerUpSwitches::field }

namespace {

using Look = TileKind::Look;

// Marked while its row is swept, so that the sweep passes over it; plain again, unless the
// row's sweep took it, for its own column's sweep.
void sweepRowThenColumn(InGameMainLayer& board, Box& tile, int column, int row) {
    // Under this code findPowerTileKind gives null for the tile, so a lookup that meets it during
    // the row's sweep finds no effect to start again.
    tile.powerKind = Box::kLaneClearerFiring;
    board.LaneCleanerRow(column, row);
    // The address is compared before the tile is written to, because the row's sweep may have
    // removed it or put another tile in the cell.
    if (board.grid[column][row] == &tile) tile.powerKind = Box::kPlain;
    board.LaneCleanerCol(column, row);
}

// In the order the touch end checks them.
constexpr PowerTileKind kPowerTileKinds[] = {
    {
        .code = Box::kTimer,
        .tiles = {{"TimerTile", 0, "ingame_PU_time.png", Look::Timer}},
        .earnedBy = Earning::Streak,
        .earnedAt = 4,
        .powerSwitch = SWITCH_FIELD(timerBonusOn),
        .switchStartsOn = true,
        .columnDraw = 7,
        .rowDraw = 8,
        .lastFillRow = 7,
        .lifetime = 4,
        .retireTurn = 0,
        .triggers = kTapped | kReachedInArea,
        .effect = [](InGameMainLayer& board, Box&, int column, int row) { board.TimerPower(column, row); },
        .firingResetsStreak = true,
        .savedCounter = &Progress::global_CountTimerUsed,
        .countedTriggers = kTapped | kReachedInArea,
        .streak = BOARD_FIELD(timerStreak),
        .createdSecond = BOARD_FIELD(timerTileSecond),
        .onBoard = BOARD_FIELD(timerTileOnBoard),
        .fired = BOARD_FIELD(timerFired),
    },
    {
        .code = Box::kSplash,
        .tiles = {{"BigBombTileRed", 8, "POWERUPS/r16.png", Look::Atlas},
                  {"BigBombTileBlue", 9, "POWERUPS/b16.png", Look::Atlas},
                  {"BigBombTileBrown", 10, "POWERUPS/y16.png", Look::Atlas},
                  {"BigBombTileSilver", 11, "POWERUPS/p16.png", Look::Atlas}},
        .earnedBy = Earning::Streak,
        .earnedAt = 5,
        .powerSwitch = SWITCH_FIELD(splashBonusOn),
        // Its blocks stay on the board from here.
        .columnDraw = 6,
        .rowDraw = 5,
        .lastFillRow = 8,
        .lifetime = 2,
        .retireTurn = 2,
        .triggers = kTapped,
        .effect = [](InGameMainLayer& board, Box& tile, int column,
                     int row) { board.SpalshPower(column, row, tile.colourId); },
        .firingResetsStreak = true,
        .savedCounter = &Progress::global_CountSplashUsed,
        .countedTriggers = kTapped,
        .streak = BOARD_FIELD(splashStreak),
        .createdSecond = BOARD_FIELD(splashTileSecond),
        .onBoard = BOARD_FIELD(splashTileOnBoard),
        .fired = BOARD_FIELD(splashFired),
        .scratch = BOARD_FIELD(splashDepth),
    },
    {
        .code = Box::kStar,
        .tiles = {{"StarPowerTile", 12, "POWERUPS/laneclearx.png", Look::Atlas}},
        .earnedBy = Earning::Streak,
        .earnedAt = 4,
        .powerSwitch = SWITCH_FIELD(starBonusOn),
        // Its diagonals never reach the spawn row from here.
        .columnDraw = 6,
        .rowDraw = 5,
        .lastFillRow = 8,
        .lifetime = 2,
        .retireTurn = 3,
        .triggers = kTapped,
        .effect = [](InGameMainLayer& board, Box&, int column, int row) { board.StarPower(column, row); },
        .firingResetsStreak = false,  // its own tile does not set its streak back
        .payout = 1800,
        // "CountStarUsed" is saved, but nothing counts it.
        .streak = BOARD_FIELD(starStreak),
        .createdSecond = BOARD_FIELD(starTileSecond),
        .onBoard = BOARD_FIELD(starTileOnBoard),
        .cleared = BOARD_FIELD(starClearedCount),
    },
    {
        .code = Box::kColourRemover,
        .tiles = {{"RedColorRemonedTile", 13, "POWERUPS/r_x.png", Look::Atlas},
                  {"BlueColorRemonedTile", 14, "POWERUPS/b_x.png", Look::Atlas},
                  {"YellowColorRemonedTile", 15, "POWERUPS/y_x.png", Look::Atlas},
                  {"PurpleColorRemonedTile", 16, "POWERUPS/p_x.png", Look::Atlas}},
        .earnedBy = Earning::Streak,
        .earnedAt = 6,
        .powerSwitch = SWITCH_FIELD(destroyerBonusOn),
        .columnDraw = 7,
        .rowDraw = 8,
        .lastFillRow = 8,
        .lifetime = 2,
        .retireTurn = 1,
        .triggers = kTapped,
        .effect = [](InGameMainLayer& board, Box& tile, int, int) { board.SameTileRemove(&tile); },
        .firingResetsStreak = true,
        .payout = 1200,
        .streak = BOARD_FIELD(removerStreak),
        .createdSecond = BOARD_FIELD(removerTileSecond),
        .onBoard = BOARD_FIELD(removerTileOnBoard),
        .fired = BOARD_FIELD(removerFired),
        .cleared = BOARD_FIELD(removerClearedCount),
    },
    {
        .code = Box::kSuper,
        .tiles = {{"redSuper", 1, "ingame_tile_1.png", Look::Super, 0.3f},
                  {"greySuper", 2, "ingame_tile_2.png", Look::Super, 0.5f},
                  {"brownSuper", 3, "ingame_tile_3.png", Look::Super, 0.5f},
                  {"purpleSuper", 4, "ingame_tile_5.png", Look::Super, 0.5f}},
        .earnedBy = Earning::ChainCount,
        .earnedAt = 5,
        .chainCount = &InGameMainLayer::chainLength,
        .columnDraw = 7,
        .rowDraw = 8,
        .lastFillRow = 8,
        .triggers = kClearedInChain,
        .payout = 150,
        .cleared = BOARD_FIELD(superTilesCleared),
    },
    {
        .code = Box::kBomber,
        .tiles = {{"bomberTile", 7, "ingame_PU_time.png", Look::Bomber}},
        .earnedBy = Earning::ChainCount,
        .earnedAt = 2,
        .chainCount = &InGameMainLayer::superTilesCleared,
        .columnDraw = 7,
        .rowDraw = 8,
        .lastFillRow = 8,
        .triggers = kTapped | kReachedInArea,
        .effect = [](InGameMainLayer& board, Box&, int column, int row) { board.BombBlast(column, row); },
        .payout = 600,
        .tapSound = &sounds::kBomberBlast,
        .fired = BOARD_FIELD(bombFired),
        .cleared = BOARD_FIELD(bombClearedCount),
    },
    {
        .code = Box::kLaneClearer,
        .tiles = {{"laneClearer", 6, "ingame_PU_rocket.png", Look::Lane}},
        .earnedBy = Earning::LaneCharge,
        .columnDraw = 7,
        .rowDraw = 8,
        .lastFillRow = 7,
        .triggers = kTapped | kReachedInArea,
        .effect = sweepRowThenColumn,
        .payout = 240,
        .tapSound = &sounds::kLaneSweep,
        .savedCounter = &Progress::global_CountLaneClear,
        .countedTriggers = kTapped,  // the player's taps, not the sweeps that reach one
        .fired = BOARD_FIELD(laneFired),
        .cleared = BOARD_FIELD(laneClearedCount),
    },
};

#undef BOARD_FIELD
#undef SWITCH_FIELD

// A row that the walks below can rely on; a row that breaks one of these does not build.
constexpr bool wellFormed(const PowerTileKind& k) {
    if (k.code == Box::kPlain || k.code == Box::kLaneClearerFiring || k.code < 0) return false;
    // makePowerTile takes remainders by both draw limits and falls back on tiles[0], so a zero
    // limit or an empty list would be undefined there.
    if (k.drawnTiles().empty() || k.columnDraw < 1 || k.rowDraw < 1) return false;
    // lastFillRow is itself filled, so it must be below kRows, while the draw limits are counts
    // and may equal the grid's size: rowDraw 8 gives rows 0 to 7.
    if (k.lastFillRow >= InGameMainLayer::kRows || k.columnDraw > InGameMainLayer::kColumns) return false;
    if (k.rowDraw > InGameMainLayer::kRows) return false;
    // makePowerTile and retireTimedPowerTiles use both fields of a timed kind without testing for
    // null.
    if (k.timed() != (k.onBoard && k.createdSecond)) return false;
    // powerUpChecks follows streak, and chainCount in the next test, with no null test of its own.
    if (k.earnedBy == Earning::Streak && !k.streak) return false;
    if (k.earnedBy == Earning::ChainCount && !k.chainCount) return false;
    if (k.firingResetsStreak && !k.streak) return false;
    // The super tile is only counted when a chain clears it, so it has neither of these triggers
    // and must have no effect; a kind with either one must have an effect.
    const bool goesOff = (k.triggers & (kTapped | kReachedInArea)) != 0;
    if (goesOff != (k.effect != nullptr)) return false;
    if (k.payout && !k.cleared) return false;
    // Counted triggers must be a subset of the triggers. The lane clearer counts kTapped out of
    // kTapped | kReachedInArea, so masking leaves nothing and the row passes.
    if ((k.countedTriggers & ~k.triggers) || (k.countedTriggers && !k.savedCounter)) return false;
#ifndef __SANITIZE_ADDRESS__  // under AddressSanitizer a global's address is no constant
    if (k.tapSound && !(k.triggers & kTapped)) return false;
#endif
    return true;
}

constexpr bool allWellFormed() {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (!wellFormed(k)) return false;
    }
    return true;
}
static_assert(allWellFormed());

// Tile names are looked up among every row and the plain tiles: no two may be the same.
constexpr bool tileNamesUnique() {
    for (const PowerTileKind& a : kPowerTileKinds) {
        for (const TileKind& x : a.drawnTiles()) {
            // Each name also meets itself, so a unique one ends at 1 and a shared one at 2 or
            // more.
            int seen = 0;
            for (const PowerTileKind& b : kPowerTileKinds) {
                for (const TileKind& y : b.drawnTiles()) seen += std::string_view(x.name) == y.name;
            }
            if (seen != 1) return false;
        }
    }
    return true;
}
static_assert(tileNamesUnique());

// Codes, and the turns in which the clock tick retires the timed kinds, are each a row's own.
constexpr bool ownCodesAndTurns() {
    for (const PowerTileKind& a : kPowerTileKinds) {
        for (const PowerTileKind& b : kPowerTileKinds) {
            if (&a == &b) continue;
            if (a.code == b.code) return false;
            // Untimed rows give no retireTurn and so share its default; comparing them would fail
            // the build for no reason.
            if (a.timed() && b.timed() && a.retireTurn == b.retireTurn) return false;
        }
    }
    return true;
}
static_assert(ownCodesAndTurns());

// One past the largest code, because the code itself is the index: the largest is the lane
// clearer's 8, which gives 9 slots.
constexpr int kCodeLimit = [] {
    int largest = 0;
    for (const PowerTileKind& k : kPowerTileKinds) largest = std::max(largest, k.code);
    return largest + 1;
}();

// The dispatch looks a tile's row up at every cell a blast or a sweep reaches.
constexpr auto kKindByCode = [] {
    std::array<const PowerTileKind*, kCodeLimit> byCode{};
    for (const PowerTileKind& k : kPowerTileKinds) byCode[static_cast<size_t>(k.code)] = &k;
    return byCode;
}();

constexpr size_t kTimedKinds =
    std::count_if(std::begin(kPowerTileKinds), std::end(kPowerTileKinds), [](const auto& k) { return k.timed(); });

constexpr auto kRetirementOrder = [] {
    std::array<const PowerTileKind*, kTimedKinds> order{};
    size_t n = 0;
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.timed()) order[n++] = &k;
    }
    // std::sort may reorder equal elements, but ownCodesAndTurns rules out equal turns. The result
    // is timer, remover, splash, star, which is not the table's order.
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->retireTurn < b->retireTurn; });
    return order;
}();

}  // namespace

std::span<const PowerTileKind> powerTileKinds() { return kPowerTileKinds; }

std::span<const PowerTileKind* const> timedPowerTileKindsInRetirementOrder() { return kRetirementOrder; }

// Null for a code with no row, plain tiles included, so callers have to test the result. The range
// test comes first because kLaneClearerFiring, 28, lies beyond the 9 slots.
const PowerTileKind* findPowerTileKind(int code) {
    return code >= 0 && code < kCodeLimit ? kKindByCode[static_cast<size_t>(code)] : nullptr;
}

// The code must have a row: the null from findPowerTileKind is not tested for here, so kPlain and
// kLaneClearerFiring must not be passed.
const PowerTileKind& powerTileKind(int code) { return *findPowerTileKind(code); }

// The insane bonus multiplies by 10, so the super tile's 150 becomes 1500. The number of tiles
// cleared plays no part in the amount.
int payoutPoints(const PowerTileKind& kind, const InGameMainLayer& board) {
    return board.insaneBonusOn ? kind.payout * 10 : kind.payout;
}

// Writes each switch either way, so one that was on but does not start on is turned off.
void resetPowerUpSwitches(PowerUpSwitches& switches) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.powerSwitch) switches.*k.powerSwitch.member = k.switchStartsOn;
    }
}

// Can only turn switches on: unlike resetPowerUpSwitches, it leaves the others as they are.
void switchOnStartingPowerUps(PowerUpSwitches& switches) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.powerSwitch && k.switchStartsOn) switches.*k.powerSwitch.member = true;
    }
}

void clearPowerUpSwitches(PowerUpSwitches& switches) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.powerSwitch) switches.*k.powerSwitch.member = false;
    }
}

// Also resets what has to last between touches: streaks, creation seconds and on-board flags. Only
// fields change; power tiles standing in the grid are not removed.
void zeroPowerTileFields(InGameMainLayer& board) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.streak) board.*k.streak.member = 0;
        if (k.createdSecond) board.*k.createdSecond.member = 0;
        if (k.onBoard) board.*k.onBoard.member = false;
    }
    zeroPowerTileTouchFields(board);
}

// Belongs after the touch has been judged and paid: anyPowerTileFired reads the fired fields, and
// powerUpChecks reads the cleared counts for payouts and, through superTilesCleared, for earning a
// bomber. Streaks are left alone because they run across touches.
void zeroPowerTileTouchFields(InGameMainLayer& board) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.fired) board.*k.fired.member = 0;
        if (k.cleared) board.*k.cleared.member = 0;
    }
}

// Looks at the fired fields alone, so a row without one, such as the super tile's, has no say.
bool anyPowerTileFired(const InGameMainLayer& board) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.fired && board.*k.fired.member > 0) return true;
    }
    return false;
}

// The streaks move together here and part when one is set back by itself, as powerUpChecks does on
// earning. After four successes from 0 the timer and star are due, if switched on; the splash
// follows at the fifth and the remover at the sixth. Call it before powerUpChecks, or the touch
// just ended counts one touch late.
void countTouchTowardStreaks(InGameMainLayer& board, bool successful) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (!k.streak) continue;
        int& streak = board.*k.streak.member;
        streak = successful ? streak + 1 : 0;
    }
}
