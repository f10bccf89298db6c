#pragma once
// One round as data: the grid of tiles, the chain of the touch in progress, the streaks,
// the power tiles' fields, the clock, and the score and coins in the game manager record.
// The board's rules are operations on it; each reports what happened in `events()`, in
// order, and the board turns the report into sprites, actions, particles and sounds.
// Where a rule waits for an animation (the drop-in, the cues, the sweep's ticks, the
// shuffle's delay), the board calls the next operation when the animation ends.
#include <optional>
#include <utility>
#include <vector>

#include "eng/geometry.h"
#include "model/grid.h"
#include "model/round_events.h"

class Random48;
struct GameManagerRecord;
struct PowerTileKind;
enum PowerTileTrigger : unsigned;
struct PowerUpSwitches;
struct Progress;

class Round {
public:
    static constexpr int kColumns = Grid::kColumns;
    static constexpr int kRows = Grid::kRows;
    static constexpr int kVisibleRows = Grid::kVisibleRows;
    static constexpr int kSpawnRow = Grid::kSpawnRow;
    static constexpr int kRoundSeconds = 60;

    using Cell = std::pair<int, int>;

    // Which cells the finger lifted over, asked only of cells that hold a tile.
    class CellTest {
    public:
        virtual bool covers(int column, int row) const = 0;

    protected:
        ~CellTest() = default;
    };

    // The score and coins go to the manager record, saved counters to the progress; the
    // switches gate the timed power tiles; every draw comes from the generator.
    Round(GameManagerRecord& manager, Progress& progress, const PowerUpSwitches& switches, Random48& random);
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    // What the operations have reported since the list was last cleared.
    const RoundEvents& events() const { return events_; }
    void clearEvents() { events_.clear(); }

    // --- set-up -------------------------------------------------------------------
    // The round's coins to 0, the generator seeded with the second, every cell filled with a
    // plain tile drawn column by column, and the round's state back to the start.
    void loadGridforPlay(long seedSecond);

    // --- chain input --------------------------------------------------------------
    // The touch began on a visible cell's tile.
    void chainBeginsAt(int column, int row);
    enum class ChainStep {
        Nothing,  // the tile was passed over
        Marked,   // the tile joined the drag: of the chain's colour it counts, else the count restarts
        Broken,   // back onto an earlier chain tile: the chain breaks
    };
    // The drag reached a visible cell's tile.
    ChainStep chainMovesOnto(int column, int row);
    // The finger left the play area: every mark goes, the chain is empty.
    void cancelChain();
    // A pause ends the touch in progress as a cancel does: nothing of it is scored later.
    void endTouchOnPause();

    // --- touch end ----------------------------------------------------------------
    // The first steps of every touch end, live or not.
    void noteTouchEnd();
    // The rest, while the round is live: the chain goes and is scored, a tapped power tile
    // goes off, the touch counts, the columns fall and refill, earned power tiles are made,
    // the streak and the lane charge move on, and the touch is cleared.
    void onTouchesEnded(const CellTest& underFinger);
    void ScoreValue();
    // Sets off the power tile under the end point, if the touch was a tap.
    void tapDispatch(const CellTest& underFinger);
    void successBookkeeping();
    // Drops the tiles above every hole and refills the spawn cells until every cell holds a tile.
    void DroppingTiles();
    void addTiles(int column, int row);
    void powerUpChecks();
    void streakStep();
    void clearChainMarks();
    void updateLaneCharge();

    // --- scoring, hint and shuffle -----------------------------------------------
    void checkgridIsBlockd(int seconds);
    // Swaps within each column only: a column keeps its colours, only their order changes.
    void JuggleGems();

    // --- round clock, time-up, the sweep and the insane bonus --------------------------
    // One tick of the round clock.
    void countDown();
    // The coin reward of the round's successful touches replaces them.
    void timeUp();
    static int coinRewardFor(int successfulTouches);
    // The score's band as the host's analytics takes it.
    static const char* scoreBand(int score);
    // The tiles the sweep takes, in the order the grid lists them.
    void unloadTimesUpAlert();
    // One step of the sweep, its generator seeded with the second: the cell whose tile goes,
    // or nothing once every tile has gone.
    std::optional<Cell> TickMe(long seedSecond);
    struct BonusTick {
        bool started = false;           // the bonus began with this tick
        bool endedIdle = false;         // no successful touch for too long: it ends
        bool endedAfterStreak = false;  // the streak broke a tick ago: it ends
    };
    BonusTick extraCountDown();

    // --- power-ups ------------------------------------------------------------------
    void powerUpTickChecks();
    void retireTimedPowerTiles();
    void GenerateTimerPower();
    void GenerateSpalshPower();
    void GenerateStarPower();
    void GenerateSameTileRemove();
    void GenerateFiveGemPowerUp();
    void GenerateBomber();
    void GenerateRandomLaneTile();
    // A blast or a sweep reached this cell's tile: sets it off if its kind goes off so.
    bool setOffReachedTile(int column, int row);
    void BombBlast(int column, int row);
    void LaneCleanerRow(int column, int row);
    void LaneCleanerCol(int column, int row);
    void StarPower(int column, int row);
    void SameTileRemove(int column, int row);
    void SpalshPower(int column, int row, int kind);
    void SpalshPowerAgain(int column, int row, int kind);
    void SplashPaint(int kind);
    void TimerPower(int column, int row);

    // The manager record's score and coins, and the saved progress, as the rules change them.
    GameManagerRecord& manager() { return manager_; }
    Progress& progress() { return progress_; }

    // --- state ----------------------------------------------------------------------
    // In the design's order, which the state dump follows. The power-tile kinds' fields
    // (fired, streak, creation second, on-board flag, cleared count) are reached through
    // their rows in model/power_tile_kinds.cpp, each group in the order declared here.
    int chainColour = 0;
    int chainLength = 0;
    int elapsedSeconds = 0;
    int scoredChainLength = 0;
    int bombFired = 0, splashFired = 0, laneFired = 0, removerFired = 0, timerFired = 0;
    int coinReward = 0;
    int lastTouchEndSecond = 0;
    int chargeChainLength = 0;
    int timerStreak = 0, starStreak = 0, splashStreak = 0, removerStreak = 0;
    int timerTileSecond = 0, splashTileSecond = 0, starTileSecond = 0, removerTileSecond = 0;
    bool insaneBonusOn = false;
    bool touchActive = false;
    bool timerTileOnBoard = false, splashTileOnBoard = false, starTileOnBoard = false, removerTileOnBoard = false;
    bool tapArmed = false;
    bool chainBroken = false;
    float laneCharge = 0, laneChargeStep = 0;
    Grid grid;
    // Candidate cells of the blocked-board test: the tile searched and its matches.
    std::vector<Cell> hintTiles;
    int superTilesCleared = 0;
    int laneClearedCount = 0, starClearedCount = 0, removerClearedCount = 0, bombClearedCount = 0;
    int successStreak = 0;
    int secondsSinceMove = 0;
    int streakFirstSecond = 0, streakTenthSecond = 0;
    // (column, row) of the last tile added to the chain.
    eng::Vec2 lastCell;
    int ticksAfterStreak = 0;
    // The cells the round's end sweeps, the ones not swept yet.
    std::vector<Cell> sweepTiles;
    // Scratch of the splash effect: blocks cleared so far by the splash being set off.
    int splashDepth = 0;

private:
    void report(RoundEvent::Kind kind, int column = 0, int row = 0) {
        events_.push_back({kind, static_cast<uint8_t>(column), static_cast<uint8_t>(row)});
    }
    void report(RoundEvent e) { events_.push_back(e); }
    // Empties a cell, reporting how its tile goes.
    void take(RoundEvent::Kind how, int column, int row);
    void resetRoundState();
    void makePowerTile(const PowerTileKind& kind);
    void setOff(const PowerTileKind& kind, int column, int row, PowerTileTrigger trigger);
    void clearPlainBlock(int c0, int c1, int r0, int r1);

    GameManagerRecord& manager_;
    Progress& progress_;
    const PowerUpSwitches& switches_;
    Random48& random_;
    RoundEvents events_;
};
