#pragma once
// The board: the full-screen layer on which one round is played. Its state is shared by
// the board's concerns (set-up, chain input, touch end, scoring, clock, tips and pause)
// and by the power-ups, each in its own source file.
#include <vector>

#include "eng/geometry.h"
#include "eng/layer.h"

namespace eng {
class Action;
class Label;
class Menu;
class ProgressTimer;
class RefArray;
class Sprite;
class Touch;
}  // namespace eng

class Box;

class InGameMainLayer : public eng::Layer {
public:
    static constexpr int kColumns = 7;
    static constexpr int kRows = 9;  // rows 0..7 visible, row 8 the hidden spawn row
    static constexpr int kVisibleRows = 8;
    static constexpr int kSpawnRow = 8;

    static InGameMainLayer* initGame();
    // The board most recently set up; null once that board is gone.
    static InGameMainLayer* sharedScene();

    InGameMainLayer();
    ~InGameMainLayer() override;
    const char* typeName() const override { return "InGameMainLayer"; }

    // --- set-up -------------------------------------------------------------------
    InGameMainLayer* initLayer();
    void loadGridforPlay(eng::Ref* sender);
    void tileLoadCounter();
    void loadGameStartAlert();
    void loadGoTextMsg();
    void loadActualGame();
    void VisibilityFalse();

    // --- tips and pause -------------------------------------------------------------
    void loadToolTipHelp();
    void fadeToolTipHelp(float after);
    void unloadToolTipHelp();
    void callPause(eng::Ref* sender);
    void onBackKey() override;

    // --- chain input and touch end --------------------------------------------------
    void onTouchesBegan(const std::vector<eng::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<eng::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<eng::Touch*>& touches) override;
    // A pause ends the touch in progress as a cancel does: nothing of it is scored later.
    void endTouchOnPause();
    void DroppingTiles();
    void addTiles(int column, int row);

    // --- scoring, hint and shuffle --------------------------------------------------
    void ScoreValue();
    void checkgridIsBlockd(int seconds);
    void callJuggle();
    void JuggleGems();

    // --- round clock, time-up and the insane bonus ------------------------------------
    void countDown(float dt);
    void unloadTimesUpAlert();
    void TickMe(float dt);
    void tileUnloadCounter();
    void animTwo(float dt);
    void animThree(float dt);
    void loadGameOverTransition(float dt);
    void extraCountDown(float dt);
    // The streak step at a touch end, after the power-up checks.
    void streakStep();

    // --- power-up creation ------------------------------------------------------------
    // The success bookkeeping of a touch end (after the tap, before the refill).
    void successBookkeeping();
    // The power-up checks right after the refill.
    void powerUpChecks();
    // The power-up check of a clock tick: a full lane charge.
    void powerUpTickChecks();
    // The lane charge at the end of a touch end.
    void updateLaneCharge();
    void announcePowerUp();
    void GenerateTimerPower();
    void GenerateSpalshPower();
    void GenerateStarPower();
    void GenerateSameTileRemove();
    void GenerateFiveGemPowerUp();
    void GenerateBomber();
    void GenerateRandomLaneTile();
    // Retires timed power tiles that have lived long enough (each clock tick).
    void retireTimedPowerTiles();

    // --- power-up effects ---------------------------------------------------------------
    // The tap step of a touch end: sets off the power tile under the end point.
    void tapDispatch(eng::Vec2 endPoint);
    // A blast or a sweep reached this cell's tile: sets it off if its kind goes off so.
    bool setOffReachedTile(int column, int row);
    void BombBlast(int column, int row);
    void LaneCleanerRow(int column, int row);
    void LaneCleanerCol(int column, int row);
    void StarPower(int column, int row);
    void SameTileRemove(Box* tile);
    void SpalshPower(int column, int row, int kind);
    void SpalshPowerAgain(int column, int row, int kind);
    void SplashPaint(int kind);
    void TimerPower(int column, int row);

    // --- helpers shared by the concerns ---------------------------------------------------
    // Where the centre of a tile of this size goes in cell (column, row).
    eng::Vec2 cellPosition(const Box* tile, int column, int row) const;
    // Removes a tile from the layer with clean-up and empties its cell.
    void removeTileAt(int column, int row);

    // --- state ------------------------------------------------------------------------
    // In the design's order, which the state dump follows. The power-tile kinds' fields
    // (fired, streak, creation second, on-board flag, cleared count) are reached through
    // their rows in powerups/power_tile_kinds.cpp, each group in the order declared here.
    int scoreLabelInsetX = 0;
    int hudTopInset = 0;
    int gridOriginX = 0;
    int gridOriginY = 0;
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
    int insaneSoundId = 0;
    bool insaneBonusOn = false;
    bool touchActive = false;
    bool timerTileOnBoard = false, splashTileOnBoard = false, starTileOnBoard = false, removerTileOnBoard = false;
    bool tapArmed = false;
    bool chainBroken = false;
    float laneCharge = 0, laneChargeStep = 0;
    Box* grid[kColumns][kRows] = {};
    eng::Menu* pauseMenu = nullptr;
    eng::RefArray* hintTiles = nullptr;
    eng::Sprite* background = nullptr;
    eng::Label* scoreLabel = nullptr;
    eng::Sprite* insaneIndicator = nullptr;
    eng::Action* insaneBlink = nullptr;
    eng::Sprite* tipShade = nullptr;
    eng::Sprite* tipPicture = nullptr;
    int tileLoadCount = 0;
    int superTilesCleared = 0;
    int laneClearedCount = 0, starClearedCount = 0, removerClearedCount = 0, bombClearedCount = 0;
    int successStreak = 0;
    int secondsSinceMove = 0;
    int streakFirstSecond = 0, streakTenthSecond = 0;
    eng::Vec2 lastCell;
    std::vector<eng::Sprite*> glowSprites;
    float layoutOffsetY = 0;
    int ticksAfterStreak = 0;
    eng::Sprite* timerBarBack = nullptr;
    eng::ProgressTimer* timerBar = nullptr;
    std::vector<Box*> sweepTiles;
    // Scratch of the splash effect: blocks cleared so far by the splash being set off.
    int splashDepth = 0;

    // Tags of the board's own children.
    static constexpr int kCueTag = 50;
    static constexpr int kTipShadeTag = 600;
    static constexpr int kTipPictureTag = 601;

private:
    // The plain board colours by a draw modulo 4: "red", "grey", "brown", "purple".
    static const char* plainColourName(long draw);
    void putGlowMarker(Box* tile);
    void removeGlowMarkers();
    void cancelChain();
    // Every tile loses its chain marks and shrink; the break is forgotten.
    void clearChainMarks();
    void chainBurst(Box* tile);
    void timeUp();
    void hideInsaneIndicator();
    void openPauseOverlay();
};
