// The board's state and the start of a round: layout, the grid fill and drop-in, the
// ready and go cues, and the moment play begins.
#include <algorithm>
#include <cmath>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/label.h"
#include "eng/menu.h"
#include "eng/progress_timer.h"
#include "eng/sprite.h"
#include "model/power_tile_kinds.h"
#include "model/saturating_add.h"
#include "model/tile_kinds.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "ui/screen_layout.h"

namespace {

// Clock bar and HUD placement by the device frame in pixels.
struct HudLayout {
    float frameW, frameH;
    eng::Vec2 bar;
    int scoreLabelInsetX, hudTopInset;
};
constexpr HudLayout kHudLayouts[] = {
    {320, 480, {33, 540}, 4, 37},   {480, 800, {32, 590}, 4, 46},  {480, 854, {32, 642}, 6, 48},
    {800, 1232, {32, 552}, 6, 35},  {720, 1280, {32, 622}, 6, 75}, {800, 1280, {32, 600}, 6, 35},
    {1080, 1920, {32, 612}, 6, 35},
};
// Every other frame keeps the board on the painted frame of its background, which is centred
// on the window: the offset is that of a centred 800-point window (0 on 480x800, 27 on the
// 854-point ones).
constexpr float kDesignHeight = 800;
// There the clock bar sits 15.5 points over the board's frame, as on 320x480 and 1080x1920.
constexpr float kOtherFrameBarX = 32;
constexpr float kBarOverOffset = 585;
// The HUD takes the table's most common pair, 35 points under the window's top, but stays
// 664 to 792 points over the offset: no nearer the bar, no further from the board than on
// 1080x1920.
constexpr int kOtherFrameInsetX = 6;
constexpr float kOtherFrameTopInset = 35;
constexpr float kHudMinOverOffset = 664;
constexpr float kHudMaxOverOffset = 792;

constexpr int kVisibleTiles = InGameMainLayer::kColumns * InGameMainLayer::kVisibleRows;
constexpr float kDropHeight = 480;

long clockSeconds() { return static_cast<long>(std::floor(eng::Director::get()->now())); }

}  // namespace

InGameMainLayer* InGameMainLayer::initGame() {
    auto* layer = new InGameMainLayer();
    layer->initLayer();
    layer->autorelease();
    return layer;
}

InGameMainLayer* InGameMainLayer::sharedScene() {
    Session* s = Session::current();
    return s ? static_cast<InGameMainLayer*>(s->board) : nullptr;
}

InGameMainLayer::InGameMainLayer() {
    // A chain marks each visible tile once at most: marking never grows the list in play.
    glowSprites.reserve(kColumns * kVisibleRows);
}

InGameMainLayer::~InGameMainLayer() {
    // The pause overlay reaches the board through sharedScene(): never hand out a dead one.
    // The round goes with the board that showed it.
    if (Session* s = Session::current()) {
        if (s->board == this) s->board = nullptr;
        if (s->round.get() == round_) s->round.reset();
    }
    unscheduleAllSelectors();
    if (insaneBlink) insaneBlink->release();
}

InGameMainLayer* InGameMainLayer::initLayer() {
    Session* session = Session::current();
    session->board = this;
    round_ = &session->startRound();
    eng::Director* d = eng::Director::get();
    const eng::Size win = d->getWinSize();
    const eng::Size frame = d->getFrameSize();

    if (screen_layout::isListedFrame(frame)) {
        layoutOffsetY = 0;
        if (win.height > 820 && win.height < 860) {
            layoutOffsetY = 27;
        } else if (win.height == 740) {
            layoutOffsetY = -48;
        }
        if (frame.height == 1232) layoutOffsetY = -35;
        if (frame.height == 480) layoutOffsetY = -45;
        if (frame.width == 800 && frame.height == 1280) layoutOffsetY = -20;
    } else {
        layoutOffsetY = (win.height - kDesignHeight) / 2;
    }

    removeAllChildren(true);

    session->isPaused = false;
    session->isGameRunning = false;
    switchOnStartingPowerUps(session->switches);

    const char* bg = "ingame_BG.png";
    if (frame.width == 800 && frame.height == 1232) {
        bg = "ingame_BG_1232x800.png";
    } else if (frame.height > 850 && frame.height < 860) {
        bg = "ingame_BG_hd.png";
    }
    background = eng::Sprite::create(bg);
    background->setPosition(win.width / 2, win.height / 2);
    addChild(background, -5);

    loadToolTipHelp();
    return this;
}

void InGameMainLayer::loadGridforPlay(eng::Ref*) {
    MySingleton* gm = MySingleton::sharedGameManager();
    const eng::Size win = eng::Director::get()->getWinSize();
    const eng::Size frame = eng::Director::get()->getFrameSize();

    gridOriginX = 77;
    gridOriginY = static_cast<int>(layoutOffsetY + 145);
    // The round's coins to 0, the fill drawn from the generator seeded with this second,
    // the round's state reset.
    round_->loadGridforPlay(clockSeconds());

    timerBarBack = eng::Sprite::create("ingame_timer_bg.png");
    timerBarBack->setAnchorPoint({0, 0});
    addChild(timerBarBack, 3);
    timerBar = eng::ProgressTimer::create(eng::Sprite::create("ingame_timer.png"));
    timerBar->setType(eng::ProgressTimer::Type::Bar);
    timerBar->setMidpoint({0, 0});
    timerBar->setBarChangeRate({1, 0});
    timerBar->setAnchorPoint({0, 0});
    timerBar->setPercentage(100);
    addChild(timerBar, 2);

    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) addTileSprite(*round_->grid.at(c, r)->kind, c, r, 0);
    }

    tileLoadCount = 0;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            Box* tile = grid[c][r];
            const eng::Vec2 cell = tile->getPosition();
            tile->setPosition(cell.x, cell.y + kDropHeight);
            tile->runAction(eng::Sequence::create({
                eng::MoveTo::create(0.05 * (c + 1) + 0.05 * (r + 1), cell),
                eng::CallFunc::create([this] { tileLoadCounter(); }),
            }));
        }
    }

    insaneIndicator = eng::Sprite::create("ingame_PU_in.png");
    insaneIndicator->setPosition(win.width / 2, win.height / 2);
    insaneIndicator->setVisible(false);
    addChild(insaneIndicator, 2);

    eng::Vec2 bar{kOtherFrameBarX, layoutOffsetY + kBarOverOffset};
    scoreLabelInsetX = kOtherFrameInsetX;
    const float hudY = std::clamp(win.height - kOtherFrameTopInset, layoutOffsetY + kHudMinOverOffset,
                                  layoutOffsetY + kHudMaxOverOffset);
    hudTopInset = static_cast<int>(win.height - hudY);
    for (const HudLayout& l : kHudLayouts) {
        if (l.frameW == frame.width && l.frameH == frame.height) {
            bar = l.bar;
            scoreLabelInsetX = l.scoreLabelInsetX;
            hudTopInset = l.hudTopInset;
            break;
        }
    }
    timerBar->setPosition(bar);
    timerBarBack->setPosition(timerBar->getPosition());

    // The score label's box goes where the label will be, so the label sits in it on every frame.
    eng::Sprite* scorePlate = eng::Sprite::create("ingame_score_bg.png");
    scorePlate->setPosition(win.width / 4 - scoreLabelInsetX, win.height - hudTopInset);
    addChild(scorePlate, 14);

    insaneSoundId = 0;
    gm->isPopupOpen = false;

    VisibilityFalse();
}

void InGameMainLayer::tileLoadCounter() {
    ++tileLoadCount;
    if (tileLoadCount == kVisibleTiles) loadGameStartAlert();
}

void InGameMainLayer::loadGameStartAlert() {
    const eng::Size win = eng::Director::get()->getWinSize();
    eng::Sprite* ready = eng::Sprite::create("ready.png");
    ready->setPosition(win.width / 2, win.height / 2);
    ready->setScale(1.3f);
    // The fade only runs from the next frame; this one is drawn too.
    ready->setOpacity(0);
    addChild(ready, 100, kCueTag);
    ready->runAction(eng::Sequence::create({
        eng::FadeIn::create(0.2),
        eng::FadeOut::create(0.7),
        eng::CallFunc::create([this] { loadGoTextMsg(); }),
    }));
}

void InGameMainLayer::loadGoTextMsg() {
    const eng::Size win = eng::Director::get()->getWinSize();
    eng::Sprite* go = eng::Sprite::create("go.png");
    go->setPosition(win.width / 2, win.height / 2);
    go->setScale(1.3f);
    go->setOpacity(0);
    addChild(go, 100, kCueTag);
    go->runAction(eng::Sequence::create({
        eng::CallFunc::create([this] { loadActualGame(); }),
        eng::FadeIn::create(0.2),
        eng::FadeOut::create(0.5),
    }));
}

void InGameMainLayer::loadActualGame() {
    Session* session = Session::current();
    const eng::Size win = eng::Director::get()->getWinSize();

    session->isGameRunning = true;

    scoreLabel = eng::Label::create("0", "arial", 24);
    scoreLabel->setColor({255, 168, 0});
    scoreLabel->setPosition(win.width / 4 - scoreLabelInsetX, win.height - hudTopInset);
    addChild(scoreLabel, 15);

    eng::MenuItemImage* pause = eng::MenuItemImage::create("ingame_btn_pause_1.png", "ingame_btn_pause_2.png",
                                                           eng::menuHandler(this, &InGameMainLayer::callPause));
    pauseMenu = eng::Menu::create({pause});
    pauseMenu->setPosition(433, win.height - hudTopInset);
    addChild(pauseMenu, 5);

    MySingleton::sharedGameManager()->currentScore = 0;

    session->readGameData();
    session->progress.global_GameRounds = saturatingAdd(session->progress.global_GameRounds, 1);
    session->writeGameData();

    schedule(
        "countDown", [this](float dt) { countDown(dt); }, 1.0);

    setTouchEnabled(true);
    setBackKeyEnabled(true);
}

void InGameMainLayer::VisibilityFalse() {
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (grid[c][r]) grid[c][r]->setVisible(r != kSpawnRow);
        }
    }
}

eng::Vec2 InGameMainLayer::cellPosition(const Box* tile, int column, int row) const {
    const eng::Size s = tile->getContentSize();
    return {gridOriginX + s.width * column, gridOriginY + s.height * row};
}

Box* InGameMainLayer::addTileSprite(const TileKind& kind, int column, int row, int z) {
    Box* tile = Box::box(kind, true, true);
    grid[column][row] = tile;
    tile->setPosition(cellPosition(tile, column, row));
    addChild(tile, z);
    return tile;
}

void InGameMainLayer::removeSpriteAt(int column, int row) {
    Box* tile = grid[column][row];
    if (!tile) return;
    grid[column][row] = nullptr;
    removeChild(tile, true);
}

void InGameMainLayer::removeTileAt(int column, int row) {
    round_->grid.clear(column, row);
    removeSpriteAt(column, row);
}
