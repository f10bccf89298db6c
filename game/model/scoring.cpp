// The chain score, the once-a-second search for a group of three with its idle hint, and
// the shuffle of a blocked board.
#include "model/game_manager_record.h"
#include "model/random48.h"
#include "model/round.h"

namespace {
constexpr int kHintIdleSeconds = 5;
}

void Round::ScoreValue() {
    const int n = scoredChainLength;
    if (n <= 2) return;
    const int bonus = n <= 4 ? 0 : (n <= 13 ? 100 * (n - 3) : 1000);
    const int factor = insaneBonusOn ? 2 : 1;
    manager_.currentScore += factor * (60 * n + bonus);
}

void Round::checkgridIsBlockd(int /*seconds*/) {
    hintTiles.clear();
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            const Tile* tile = grid.at(c, r);
            if (!tile) continue;
            hintTiles.push_back({c, r});
            int matches = 0;
            // Above, right, left, below: the hint blinks the tile and its first two matches.
            const Cell neighbours[4] = {{c, r + 1}, {c + 1, r}, {c - 1, r}, {c, r - 1}};
            for (const Cell& n : neighbours) {
                if (n.first < 0 || n.first >= kColumns || n.second < 0 || n.second >= kVisibleRows) continue;
                const Tile* other = grid.at(n.first, n.second);
                if (!other || other->colourId != tile->colourId) continue;
                hintTiles.push_back(n);
                matches += 1;
            }
            if (matches >= 2) {
                if (elapsedSeconds - lastTouchEndSecond >= kHintIdleSeconds && !touchActive) {
                    for (size_t i = 0; i < 3; ++i)
                        report(RoundEvent::Kind::HintBlink, hintTiles[i].first, hintTiles[i].second);
                }
                return;
            }
            hintTiles.clear();
        }
    }
    // The board waits 0.8 s, then JuggleGems.
    report(RoundEvent::Kind::ShuffleDue);
}

void Round::JuggleGems() {
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            const int k = static_cast<int>(random_.next() % kVisibleRows);
            if (!grid.at(c, r) || !grid.at(c, k)) continue;
            grid.swap(c, r, k);
            RoundEvent swapped{RoundEvent::Kind::Swapped, static_cast<uint8_t>(c), static_cast<uint8_t>(r)};
            swapped.otherRow = static_cast<uint8_t>(k);
            report(swapped);
        }
    }
}
