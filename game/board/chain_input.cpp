// Drawing a chain: a touch starts on a tile and takes in tiles in the row or column of
// the tile added last.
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
            tile->visited = true;
            chainColour = tile->colourId;
            chainLength += 1;
            tile->inChain = 1;
            tile->setScale(kChainScale);
            tapArmed = true;
            touchActive = true;
            lastCell = eng::Vec2(static_cast<float>(c), static_cast<float>(r));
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
            const int lastC = static_cast<int>(lastCell.x);
            const int lastR = static_cast<int>(lastCell.y);
            if (!tile->visited && !chainBroken && (c == lastC || r == lastR)) {
                tile->visited = true;
                lastCell = eng::Vec2(static_cast<float>(c), static_cast<float>(r));
                tile->setScale(kChainScale);
                putGlowMarker(tile);
                if (tile->colourId == chainColour) {
                    chainLength += 1;
                    tile->inChain = 1;
                    if (chainLength > 1) tapArmed = false;
                } else {
                    // The drag goes on; tiles of the chain colour count again from none.
                    chainLength = 0;
                    chargeChainLength = 0;
                    touchActive = true;
                }
            } else if (chainLength > 1 && tile->inChain == 1 && !(c == lastC && r == lastR)) {
                // Back onto an earlier chain tile: the chain breaks, its look stays until the end.
                for (auto& column : grid) {
                    for (Box* t : column) {
                        if (!t) continue;
                        t->inChain = 0;
                        t->visited = false;
                    }
                }
                chainLength = 0;
                lastCell = eng::Vec2(0, 0);
                touchActive = true;
                chainBroken = true;
            }
        }
        const float tileHeight = grid[0][0] ? grid[0][0]->getContentSize().height : kTileHeight;
        if (outsidePlayArea(p, gridOriginY, tileHeight)) {
            cancelChain();
            return;
        }
    }
}

void InGameMainLayer::clearChainMarks() {
    for (auto& column : grid) {
        for (Box* t : column) {
            if (!t) continue;
            t->inChain = 0;
            t->visited = false;
            t->setScale(1);
        }
    }
    chainBroken = false;
}

void InGameMainLayer::cancelChain() {
    // tapArmed, touchActive and lastCell stay, so the finger can come back and draw again.
    clearChainMarks();
    chainLength = 0;
    removeGlowMarkers();
}

void InGameMainLayer::endTouchOnPause() {
    // Its lift comes while the round is paused and is not handled, so the chain must not wait
    // for the next touch end.
    cancelChain();
    chargeChainLength = 0;
    touchActive = false;
    tapArmed = false;
}
