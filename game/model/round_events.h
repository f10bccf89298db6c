#pragma once
// What a round's operations report, in the order it happened, for the board to show:
// tiles gone, moved and made, sounds, and the moments at which the board acts or waits.
#include <cstdint>
#include <vector>

struct TileKind;
namespace sounds {
struct SoundFile;
}

struct RoundEvent {
    enum class Kind : uint8_t {
        ChainBurst,         // a chain tile of `colourId` bursts and goes
        Removed,            // a tile goes without a show
        BombBlasted,        // a bomber's blast takes the tile
        LaneSwept,          // a lane clearer's sweep takes the tile
        StarCleared,        // a star's diagonal takes the tile
        Fell,               // every tile above (column, row), in turn from below, falls one cell
        Spawned,            // a new `tile` enters the spawn row of `column`
        Made,               // a new `tile` is made on its cell
        Renewed,            // a retired power tile's cell takes a new plain `tile`
        Swapped,            // the shuffle swaps the tiles of (column, row) and (column, otherRow)
        TappedSound,        // the tapped power tile's `sound`
        PowerUpEarned,      // a power tile is earned
        TimeAdded,          // a timer tile gives the clock seven ticks back
        ChainMarksCleared,  // every tile loses its chain shrink
        BonusTickStarts,    // the insane bonus's tick begins
        HintBlink,          // the tile blinks as a hint
        ShuffleDue,         // the blocked board is to be shuffled
        ClockTicked,        // the clock goes down by a tick
        TimeUp,             // the sixtieth tick: the round is over
    };

    Kind kind;
    uint8_t column = 0;
    uint8_t row = 0;
    uint8_t otherRow = 0;
    uint8_t colourId = 0;
    const TileKind* tile = nullptr;
    const sounds::SoundFile* sound = nullptr;
};

using RoundEvents = std::vector<RoundEvent>;
