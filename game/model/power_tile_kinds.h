#pragma once
// One row per power-tile kind: its code and tiles, what earns it and where it lands, how
// long it lives, how it goes off and pays, its switch, its saved counter and the round's
// fields it keeps. Creation, the checks, the tap dispatch, the resets and the state dump
// walk the rows; the fields stay named fields of the round and the switches, which the
// rows point at.
#include <span>

#include "model/tile_kinds.h"

class Round;
struct PowerUpSwitches;
struct Progress;
namespace sounds {
struct SoundFile;
}

// A field of the round or the switches, with the name the state dump gives it.
template <class Owner, class T>
struct NamedField {
    const char* name = nullptr;
    T Owner::*member = nullptr;
    constexpr explicit operator bool() const { return member != nullptr; }
};
template <class T>
using RoundField = NamedField<Round, T>;

// What earns a kind.
enum class Earning {
    Streak,      // at a touch end its streak is exactly earnedAt while its switch is on
    ChainCount,  // at a touch end a count of the touch's chain has reached earnedAt
    LaneCharge,  // at a clock tick the lane charge is full
};

// How a power tile goes off, as bits.
enum PowerTileTrigger : unsigned {
    kTapped = 1u << 0,          // tapped while the touch is still a tap
    kReachedInArea = 1u << 1,   // reached by a bomber's blast or a lane clearer's sweep
    kClearedInChain = 1u << 2,  // removed with a chain: counted, and paid once for the touch
};

struct PowerTileKind {
    int code = 0;  // the tiles' powerKind
    // What it is made as, in the order of the draw modulo their number (a single one is not drawn).
    TileKind tiles[4] = {};

    Earning earnedBy = Earning::Streak;
    int earnedAt = 0;                                    // the streak, or the chain count, that earns it
    int Round::*chainCount = nullptr;                    // Earning::ChainCount: the count it reads
    NamedField<PowerUpSwitches, bool> powerSwitch = {};  // earned only while this is on; none: always
    bool switchStartsOn = false;                         // on at start, and turned on by every new board

    // Where it lands: a cell drawn modulo these (its tile is replaced), then the fill of
    // every empty cell up to lastFillRow.
    int columnDraw = 0, rowDraw = 0, lastFillRow = 0;

    // Timed kinds: one at a time, retired once more clock ticks than this have passed.
    int lifetime = 0;
    int retireTurn = 0;  // the clock tick retires the timed kinds in this order

    unsigned triggers = 0;  // PowerTileTrigger bits
    // What it does once set off; the tile is plain by then.
    void (*effect)(Round& round, int column, int row) = nullptr;
    bool firingResetsStreak = false;
    // Points for each tile in `cleared` when it goes off, or once for a touch whose chain took
    // any (kClearedInChain); ten times as many in the insane bonus.
    int payout = 0;
    const sounds::SoundFile* tapSound = nullptr;
    int Progress::*savedCounter = nullptr;  // +1 when it goes off by one of the countedTriggers
    unsigned countedTriggers = 0;

    RoundField<int> streak = {};         // successful touches counted toward it
    RoundField<int> createdSecond = {};  // timed kinds: elapsedSeconds when it was made
    RoundField<bool> onBoard = {};       // timed kinds: one is on the board
    RoundField<int> fired = {};          // its code while one has gone off in this touch
    RoundField<int> cleared = {};        // tiles it cleared in this touch
    RoundField<int> scratch = {};        // its effect's own state between steps

    constexpr bool timed() const { return lifetime > 0; }
    constexpr std::span<const TileKind> drawnTiles() const {
        int n = 0;
        while (n < 4 && tiles[n].name) ++n;
        return {tiles, static_cast<size_t>(n)};
    }
};

// In the order the touch end checks them.
std::span<const PowerTileKind> powerTileKinds();
// The timed kinds in the order a clock tick retires them.
std::span<const PowerTileKind* const> timedPowerTileKindsInRetirementOrder();
// The row of a tile's powerKind; null for a plain tile and for a lane clearer mid-sweep.
const PowerTileKind* findPowerTileKind(int code);
// The row of a code that has one.
const PowerTileKind& powerTileKind(int code);

// A kind's payout as it stands: ten times as much while the insane bonus runs.
int payoutPoints(const PowerTileKind& kind, const Round& round);

// The switches: each at its starting value, the ones that start on turned on again (by
// every new board), or all off (by the result screen and the pause overlay's Menu and Retry).
void resetPowerUpSwitches(PowerUpSwitches& switches);
void switchOnStartingPowerUps(PowerUpSwitches& switches);
void clearPowerUpSwitches(PowerUpSwitches& switches);

// Every kind's streak, creation second, on-board flag, fired value and cleared count to 0.
void zeroPowerTileFields(Round& round);
// Every kind's fired value and cleared count to 0, at the end of a touch end.
void zeroPowerTileTouchFields(Round& round);
bool anyPowerTileFired(const Round& round);
// A successful touch counts one more toward every streak; any other starts them again.
void countTouchTowardStreaks(Round& round, bool successful);
