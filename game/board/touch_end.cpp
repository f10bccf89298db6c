// The end of a touch: the round's rules run with the cells under the finger, and the board
// shows what they did, then the new score.
#include <string>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/label.h"
#include "eng/touch.h"
#include "session/my_singleton.h"

namespace {

// The cells whose tile's sprite the finger lifted over; the round asks only where a tile is.
class UnderFinger final : public Round::CellTest {
public:
    UnderFinger(const InGameMainLayer& board, eng::Vec2 point) : board_(board), point_(point) {}
    bool covers(int column, int row) const override {
        const Box* tile = board_.grid[column][row];
        return tile && tile->getBoundingBox().containsPoint(point_);
    }

private:
    const InGameMainLayer& board_;
    eng::Vec2 point_;
};

}  // namespace

void InGameMainLayer::onTouchesEnded(const std::vector<eng::Touch*>& touches) {
    MySingleton* gm = MySingleton::sharedGameManager();
    const eng::Vec2 end = touches.empty() ? eng::Vec2() : touches.front()->getLocation();

    removeGlowMarkers();
    round_->noteTouchEnd();
    if (!gm->isGameActive) return;

    round_->onTouchesEnded(UnderFinger(*this, end));
    showRoundEvents();

    if (scoreLabel) scoreLabel->setString(std::to_string(gm->currentScore));
    VisibilityFalse();
}
