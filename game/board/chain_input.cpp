// Drawing a chain: the cells the finger passes go to the round, which decides what joins;
// each tile the drag takes in shrinks and gets a glow marker under it.
#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/sprite.h"
#include "eng/touch.h"
#include "session/my_singleton.h"

namespace {

constexpr float kChainScale = 0.6f;

constexpr float kTileHeight = 55;
// The play area reaches this far below the bottom row and above the top row: y 66 to 560 for
// 55-point tiles at a layout offset of 0.
constexpr float kBelowBoard = 51.5f;
constexpr float kAboveBoard = 2.5f;

// The vertical bounds follow the board: fixed ones left the top row partly dead on windows
// whose layout offset lifts the board.
bool outsidePlayArea(eng::Vec2 p, int gridOriginY, float tileHeight) {
    const float bottom = gridOriginY - tileHeight / 2 - kBelowBoard;
    const float top = gridOriginY + (InGameMainLayer::kVisibleRows - 0.5f) * tileHeight + kAboveBoard;
    return p.y <= bottom || p.y >= top || p.x <= 21 || p.x >= 460;
}

}  // namespace

void InGameMainLayer::putGlowMarker(Box* tile) {
    eng::Sprite* glow = eng::Sprite::create("ingame_PU_glow.png");
    glow->setPosition(tile->getPosition());
    addChild(glow, -1);
    glowSprites.push_back(glow);
}

void InGameMainLayer::removeGlowMarkers() {
    for (eng::Sprite* glow : glowSprites) removeChild(glow, true);
    glowSprites.clear();
}

void InGameMainLayer::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (!MySingleton::sharedGameManager()->isGameActive || touches.empty()) return;
    const eng::Vec2 p = touches.front()->getLocation();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            Box* tile = grid[c][r];
            if (!tile || !tile->getBoundingBox().containsPoint(p)) continue;
            round_->chainBeginsAt(c, r);
            tile->setScale(kChainScale);
            putGlowMarker(tile);
        }
    }
}

void InGameMainLayer::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    if (!MySingleton::sharedGameManager()->isGameActive || touches.empty()) return;
    const eng::Vec2 p = touches.front()->getLocation();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            Box* tile = grid[c][r];
            if (!tile || !tile->getBoundingBox().containsPoint(p)) continue;
            if (round_->chainMovesOnto(c, r) == Round::ChainStep::Marked) {
                tile->setScale(kChainScale);
                putGlowMarker(tile);
            }
        }
        const float tileHeight = grid[0][0] ? grid[0][0]->getContentSize().height : kTileHeight;
        if (outsidePlayArea(p, gridOriginY, tileHeight)) {
            cancelChain();
            return;
        }
    }
}

void InGameMainLayer::cancelChain() {
    round_->cancelChain();
    showRoundEvents();
    removeGlowMarkers();
}

void InGameMainLayer::endTouchOnPause() {
    round_->endTouchOnPause();
    showRoundEvents();
    removeGlowMarkers();
}
