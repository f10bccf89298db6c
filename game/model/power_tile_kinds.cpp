/*
 * Holds one constant row of rules for each kind of power tile, with the loops that apply them. The
 * round reads a row to learn how a tile is earned, where it lands, what setting it off does and
 * what it pays. Member pointers in the row lead the shared loops to that kind's own streak, flags
 * and counts in the round, and to its switch. Compile-time checks reject rows the loops could not
 * rely on, and the lookup by code and the retirement order are built from the same table.
 */
#include "model/power_tile_kinds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "model/grid.h"
#include "model/power_up_switches.h"
#include "model/progress.h"
#include "model/round.h"
#include "model/sound_files.h"
#include "model/tile.h"

// The field and the name the state dump gives it, written once.
#define ROUND_FIELD(field) \
    { #field, &Round::field }
#define SWITCH_FIELD(field) \
    { #field, &PowerUpSwitches::field }

namespace {

using Look = TileKind::Look;

// Marked while its row is swept, so that the sweep passes over it; plain again, unless the
// row's sweep took it, for its own column's sweep. Nothing a sweep sets off refills the
// board, so a tile still in the cell is this one.
void sweepRowThenColumn(Round& round, int column, int row) {
    // setOff has already made this tile plain, and the row sweep takes plain tiles, so without the
    // mark it would clear its own origin.
    round.grid.at(column, row)->powerKind = Tile::kLaneClearerFiring;
    round.LaneCleanerRow(column, row);
    if (Tile* tile = round.grid.at(column, row)) tile->powerKind = Tile::kPlain;
    // If the origin tile is still there in a visible row, this sweep takes it like any plain tile,
    // so it adds one to laneClearedCount.
    round.LaneCleanerCol(column, row);
}

// In the order the touch end checks them.
constexpr PowerTileKind kPowerTileKinds[] = {
    {
        .code = Tile::kTimer,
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
        .effect = [](Round& round, int column, int row) { round.TimerPower(column, row); },
        .firingResetsStreak = true,
        .savedCounter = &Progress::global_CountTimerUsed,
        .countedTriggers = kTapped | kReachedInArea,
        .streak = ROUND_FIELD(timerStreak),
        .createdSecond = ROUND_FIELD(timerTileSecond),
        .onBoard = ROUND_FIELD(timerTileOnBoard),
        .fired = ROUND_FIELD(timerFired),
    },
    {
        .code = Tile::kSplash,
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
        .effect = [](Round& round, int column,
                     int row) { round.SpalshPower(column, row, round.grid.at(column, row)->colourId); },
        .firingResetsStreak = true,
        .savedCounter = &Progress::global_CountSplashUsed,
        .countedTriggers = kTapped,
        .streak = ROUND_FIELD(splashStreak),
        .createdSecond = ROUND_FIELD(splashTileSecond),
        .onBoard = ROUND_FIELD(splashTileOnBoard),
        .fired = ROUND_FIELD(splashFired),
        .scratch = ROUND_FIELD(splashDepth),
    },
    {
        .code = Tile::kStar,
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
        .effect = [](Round& round, int column, int row) { round.StarPower(column, row); },
        .firingResetsStreak = false,  // its own tile does not set its streak back
        .payout = 1800,
        // "CountStarUsed" is saved, but nothing counts it.
        .streak = ROUND_FIELD(starStreak),
        .createdSecond = ROUND_FIELD(starTileSecond),
        .onBoard = ROUND_FIELD(starTileOnBoard),
        .cleared = ROUND_FIELD(starClearedCount),
    },
    {
        .code = Tile::kColourRemover,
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
        .effect = [](Round& round, int column, int row) { round.SameTileRemove(column, row); },
        .firingResetsStreak = true,
        .payout = 1200,
        .streak = ROUND_FIELD(removerStreak),
        .createdSecond = ROUND_FIELD(removerTileSecond),
        .onBoard = ROUND_FIELD(removerTileOnBoard),
        .fired = ROUND_FIELD(removerFired),
        .cleared = ROUND_FIELD(removerClearedCount),
    },
    {
        .code = Tile::kSuper,
        .tiles = {{"redSuper", 1, "ingame_tile_1.png", Look::Super, 0.3f},
                  {"greySuper", 2, "ingame_tile_2.png", Look::Super, 0.5f},
                  {"brownSuper", 3, "ingame_tile_3.png", Look::Super, 0.5f},
                  {"purpleSuper", 4, "ingame_tile_5.png", Look::Super, 0.5f}},
        .earnedBy = Earning::ChainCount,
        .earnedAt = 5,
        .chainCount = &Round::chainLength,
        .columnDraw = 7,
        .rowDraw = 8,
        .lastFillRow = 8,
        .triggers = kClearedInChain,
        .payout = 150,
        .cleared = ROUND_FIELD(superTilesCleared),
    },
    {
        .code = Tile::kBomber,
        .tiles = {{"bomberTile", 7, "ingame_PU_time.png", Look::Bomber}},
        .earnedBy = Earning::ChainCount,
        .earnedAt = 2,
        .chainCount = &Round::superTilesCleared,
        .columnDraw = 7,
        .rowDraw = 8,
        .lastFillRow = 8,
        .triggers = kTapped | kReachedInArea,
        .effect = [](Round& round, int column, int row) { round.BombBlast(column, row); },
        .payout = 600,
        .tapSound = &sounds::kBomberBlast,
        .fired = ROUND_FIELD(bombFired),
        .cleared = ROUND_FIELD(bombClearedCount),
    },
    {
        .code = Tile::kLaneClearer,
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
        .fired = ROUND_FIELD(laneFired),
        .cleared = ROUND_FIELD(laneClearedCount),
    },
};

#undef ROUND_FIELD
#undef SWITCH_FIELD

// A row that the walks below can rely on; a row that breaks one of these does not build.
constexpr bool wellFormed(const PowerTileKind& k) {
    // Plain means no power at all and the firing code is only a passing mark, so neither may have
    // a row. A negative code could not index the lookup table.
    if (k.code == Tile::kPlain || k.code == Tile::kLaneClearerFiring || k.code < 0) return false;
    // Cells are drawn modulo columnDraw and rowDraw, so a zero would divide by zero, and
    // makePowerTile reads the first tile without asking whether there is one.
    if (k.drawnTiles().empty() || k.columnDraw < 1 || k.rowDraw < 1) return false;
    // lastFillRow is an index that the fill includes, while columnDraw is a count. With 9 rows and
    // 7 columns, a last row of 8 and a count of 7 are the largest allowed.
    if (k.lastFillRow >= Grid::kRows || k.columnDraw > Grid::kColumns) return false;
    if (k.rowDraw > Grid::kRows) return false;
    // For a timed kind makePowerTile writes both fields without testing them, and the retirement
    // walk reads the second and clears the flag the same way.
    if (k.timed() != (k.onBoard && k.createdSecond)) return false;
    // powerUpChecks goes through the streak or the chain count of a row according to earnedBy,
    // with no null test, so the matching pointer must be there.
    if (k.earnedBy == Earning::Streak && !k.streak) return false;
    if (k.earnedBy == Earning::ChainCount && !k.chainCount) return false;
    if (k.firingResetsStreak && !k.streak) return false;
    const bool goesOff = (k.triggers & (kTapped | kReachedInArea)) != 0;
    // setOff calls the effect unchecked, so a kind that a tap or a blast can set off must have
    // one. The super tile is only cleared in a chain and so has none.
    if (goesOff != (k.effect != nullptr)) return false;
    // Both the payment in setOff and the one for tiles cleared in a chain read this count.
    if (k.payout && !k.cleared) return false;
    // The first test finds counted triggers the kind does not have. The lane clearer passes: it
    // has tapped and reached, and counts only tapped.
    if ((k.countedTriggers & ~k.triggers) || (k.countedTriggers && !k.savedCounter)) return false;
#ifndef __SANITIZE_ADDRESS__  // under AddressSanitizer a global's address is no constant
    // setOff plays this sound for a tap only, so on a kind no tap sets off it would stay unheard.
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
            int seen = 0;
            for (const PowerTileKind& b : kPowerTileKinds) {
                for (const TileKind& y : b.drawnTiles()) seen += std::string_view(x.name) == y.name;
            }
            // The walk over b meets the name itself once, so 1 means no other tile shares it and 2
            // or more means a duplicate.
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
            // With a shared code, the later row would silently replace the earlier one in
            // kKindByCode.
            if (a.code == b.code) return false;
            // std::sort keeps no order between equal turns, so two timed kinds sharing one could
            // retire in either order.
            if (a.timed() && b.timed() && a.retireTurn == b.retireTurn) return false;
        }
    }
    return true;
}
static_assert(ownCodesAndTurns());

// One more than the largest code, so that code itself is a valid index and the table grows with
// the rows.
constexpr int kCodeLimit = [] {
    int largest = 0;
    for (const PowerTileKind& k : kPowerTileKinds) largest = std::max(largest, k.code);
    return largest + 1;
}();

// The dispatch looks a tile's row up at every cell a blast or a sweep reaches.
constexpr auto kKindByCode = [] {
    // The braces start every entry at null, so a code between those in use is found as no power
    // tile.
    std::array<const PowerTileKind*, kCodeLimit> byCode{};
    for (const PowerTileKind& k : kPowerTileKinds) byCode[static_cast<size_t>(k.code)] = &k;
    return byCode;
}();

// Counted at compile time because it sizes the array below; four rows have both a board flag and a
// creation second.
constexpr size_t kTimedKinds =
    std::count_if(std::begin(kPowerTileKinds), std::end(kPowerTileKinds), [](const auto& k) { return k.timed(); });

constexpr auto kRetirementOrder = [] {
    std::array<const PowerTileKind*, kTimedKinds> order{};
    size_t n = 0;
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.timed()) order[n++] = &k;
    }
    // The turns give timer, colour remover, splash, star, which is not the order of the rows. The
    // order matters because each retired tile draws a random number for its replacement.
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->retireTurn < b->retireTurn; });
    return order;
}();

}  // namespace

std::span<const PowerTileKind> powerTileKinds() { return kPowerTileKinds; }

std::span<const PowerTileKind* const> timedPowerTileKindsInRetirementOrder() { return kRetirementOrder; }

// Null for any code without a row, which includes plain tiles and a lane clearer in the middle of
// its row sweep. Callers use that null to treat the tile as having nothing to set off.
const PowerTileKind* findPowerTileKind(int code) {
    return code >= 0 && code < kCodeLimit ? kKindByCode[static_cast<size_t>(code)] : nullptr;
}

// For codes known to have a row; any other would dereference null. Use findPowerTileKind for a
// code read from a tile.
const PowerTileKind& powerTileKind(int code) { return *findPowerTileKind(code); }

// The points for one payment, ten times as many under the insane bonus: the star's 1800 becomes
// 18000. setOff multiplies the result by the tiles cleared, while powerUpChecks adds it once.
int payoutPoints(const PowerTileKind& kind, const Round& round) {
    return round.insaneBonusOn ? kind.payout * 10 : kind.payout;
}

// Writes every switch, on or off, so bonuses switched on earlier are lost; only the timer's starts
// on.
void resetPowerUpSwitches(PowerUpSwitches& switches) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.powerSwitch) switches.*k.powerSwitch.member = k.switchStartsOn;
    }
}

// Only ever turns switches on: unlike the reset above, it leaves the other bonuses as they are.
void switchOnStartingPowerUps(PowerUpSwitches& switches) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.powerSwitch && k.switchStartsOn) switches.*k.powerSwitch.member = true;
    }
}

// Turns off the timer's switch as well. Streaks go on counting meanwhile, but powerUpChecks makes
// no tile from them.
void clearPowerUpSwitches(PowerUpSwitches& switches) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.powerSwitch) switches.*k.powerSwitch.member = false;
    }
}

// Clears what lasts from touch to touch, then what belongs to a single touch. The tiles on the
// grid, the chain length and the lane charge are not touched here.
void zeroPowerTileFields(Round& round) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.streak) round.*k.streak.member = 0;
        if (k.createdSecond) round.*k.createdSecond.member = 0;
        if (k.onBoard) round.*k.onBoard.member = false;
    }
    zeroPowerTileTouchFields(round);
}

// The cleared counts must start each touch at zero, because setOff pays for the whole running
// count and would otherwise pay again for tiles of an earlier touch.
void zeroPowerTileTouchFields(Round& round) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.fired) round.*k.fired.member = 0;
        if (k.cleared) round.*k.cleared.member = 0;
    }
}

// setOff stores the kind's code in its fired field, so a value above zero means it went off since
// the last zeroing. Kinds without that field, such as the star, do not show here.
bool anyPowerTileFired(const Round& round) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (k.fired && round.*k.fired.member > 0) return true;
    }
    return false;
}

// All streaks move together, whatever their switches say. From zero, four successful touches bring
// the timer and the star to their mark of 4; the splash needs a fifth and the colour remover a
// sixth. One unsuccessful touch sets them all back to 0.
void countTouchTowardStreaks(Round& round, bool successful) {
    for (const PowerTileKind& k : kPowerTileKinds) {
        if (!k.streak) continue;
        int& streak = round.*k.streak.member;
        streak = successful ? streak + 1 : 0;
    }
}
