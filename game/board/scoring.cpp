// The chain score, the once-a-second search for a group of three with its idle hint, and
// the shuffle of a blocked board.
#include <utility>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/actions.h"
#include "eng/ref_array.h"
#include "model/random48.h"
#include "session/my_singleton.h"

namespace {
constexpr int kHintIdleSeconds = 5;
}

void InGameMainLayer::ScoreValue() {
    const int n = scoredChainLength;
    if (n <= 2) return;
    const int bonus = n <= 4 ? 0 : (n <= 13 ? 100 * (n - 3) : 1000);
    const int factor = insaneBonusOn ? 2 : 1;
    MySingleton::sharedGameManager()->currentScore += factor * (60 * n + bonus);
}

void InGameMainLayer::checkgridIsBlockd(int /*seconds*/) {
    hintTiles->removeAll();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            Box* tile = grid[c][r];
            if (!tile) continue;
            hintTiles->add(tile);
            int matches = 0;
            // Above, right, left, below: the hint blinks the tile and its first two matches.
            const int neighbours[4][2] = {{c, r + 1}, {c + 1, r}, {c - 1, r}, {c, r - 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[0] >= kColumns || n[1] < 0 || n[1] >= kVisibleRows) continue;
                Box* other = grid[n[0]][n[1]];
                if (!other || other->colourId != tile->colourId) continue;
                hintTiles->add(other);
                matches += 1;
            }
            if (matches >= 2) {
                if (elapsedSeconds - lastTouchEndSecond >= kHintIdleSeconds && !touchActive) {
                    for (size_t i = 0; i < 3; ++i) {
                        hintTiles->atAs<Box>(i)->runAction(eng::Blink::create(1.0, 3));
                    }
                }
                return;
            }
            hintTiles->removeAll();
        }
    }
    callJuggle();
}

void InGameMainLayer::callJuggle() {
    runAction(eng::Sequence::create({
        eng::DelayTime::create(0.8),
        eng::CallFunc::create([this] { JuggleGems(); }),
    }));
}

void InGameMainLayer::JuggleGems() {
    // Swaps within each column only: a column keeps its colours, only their order changes.
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            const int k = static_cast<int>(generator().next() % kVisibleRows);
            Box* a = grid[c][r];
            Box* b = grid[c][k];
            if (!a || !b) continue;
            std::swap(grid[c][r], grid[c][k]);
            const eng::Vec2 pa = a->getPosition();
            a->setPosition(b->getPosition());
            b->setPosition(pa);
        }
    }
}
