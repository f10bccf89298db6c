#pragma once
// The board: the full-screen layer on which one round is played, a view of the session's
// round. Touches and the clock's ticks become operations on the round; what they report
// becomes sprites, actions, particles and sounds (board/round_shows.cpp).
#include <vector>

#include "eng/geometry.h"
#include "eng/layer.h"
#include "model/round.h"

namespace eng {
class Action;
class Label;
class Menu;
class ProgressTimer;
class Sprite;
class Touch;
}  // namespace eng

class Box;

class InGameMainLayer : public eng::Layer {
public:
    static constexpr int kColumns = Round::kColumns;
    static constexpr int kRows = Round::kRows;  // rows 0..7 visible, row 8 the hidden spawn row
    static constexpr int kVisibleRows = Round::kVisibleRows;
    static constexpr int kSpawnRow = Round::kSpawnRow;

    static InGameMainLayer* initGame();
    // The board most recently set up; null once that board is gone.
    static InGameMainLayer* sharedScene();

    InGameMainLayer();
    ~InGameMainLayer() override;
    const char* typeName() const override { return "InGameMainLayer"; }

    // The round this board shows, the session's.
    Round& round() { return *round_; }
    const Round& round() const { return *round_; }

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

    // --- round clock, time-up and the insane bonus ------------------------------------
    void countDown(float dt);
    void unloadTimesUpAlert();
    void TickMe(float dt);
    void tileUnloadCounter();
    void animTwo(float dt);
    void animThree(float dt);
    void loadGameOverTransition(float dt);
    void extraCountDown(float dt);

    // Shows what the round's operations reported since its list was last cleared, in order,
    // then clears the list.
    void showRoundEvents();

    // --- helpers ----------------------------------------------------------------------
    // Where the centre of a tile of this size goes in cell (column, row).
    eng::Vec2 cellPosition(const Box* tile, int column, int row) const;
    // Empties a cell of the round and takes its tile's sprite away with clean-up.
    void removeTileAt(int column, int row);

    // --- state ------------------------------------------------------------------------
    // What the board shows; the round's own state is in round(). The state dump prints both
    // in the design's order.
    int scoreLabelInsetX = 0;
    int hudTopInset = 0;
    int gridOriginX = 0;
    int gridOriginY = 0;
    int insaneSoundId = 0;
    // The sprite of each cell's tile, as the round's grid holds them.
    Box* grid[kColumns][kRows] = {};
    eng::Menu* pauseMenu = nullptr;
    eng::Sprite* background = nullptr;
    eng::Label* scoreLabel = nullptr;
    eng::Sprite* insaneIndicator = nullptr;
    eng::Action* insaneBlink = nullptr;
    eng::Sprite* tipShade = nullptr;
    eng::Sprite* tipPicture = nullptr;
    int tileLoadCount = 0;
    std::vector<eng::Sprite*> glowSprites;
    float layoutOffsetY = 0;
    eng::Sprite* timerBarBack = nullptr;
    eng::ProgressTimer* timerBar = nullptr;

    // Tags of the board's own children.
    static constexpr int kCueTag = 50;
    static constexpr int kTipShadeTag = 600;
    static constexpr int kTipPictureTag = 601;

private:
    void putGlowMarker(Box* tile);
    void removeGlowMarkers();
    void cancelChain();
    void chainBurst(Box* tile, int colourId);
    void removeSpriteAt(int column, int row);
    // A tile of this kind made for a cell, placed there and added at z.
    Box* addTileSprite(const TileKind& kind, int column, int row, int z);
    void announcePowerUp();
    void callJuggle();
    void timeUp();
    void hideInsaneIndicator();
    void openPauseOverlay();

    Round* round_ = nullptr;
};
