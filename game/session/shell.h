#pragma once
// What the board and the screens ask of the root layer, which is all they know of it: the
// two screen switches, the overlays it lays over the board, the common click and the
// rating page.
namespace eng {
class Ref;
}

class Shell {
public:
    // The root layer of the current session's game; null before it exists and after it went.
    static Shell* current();

    // Every screen goes, with clean-up, and the main menu or a new board comes.
    virtual void addMenuLayer(eng::Ref* sender) = 0;
    virtual void addGameLayer(eng::Ref* sender) = 0;
    // The click every button plays first, while the sound is on.
    virtual void playButtonSound() = 0;
    virtual void callRateMe() = 0;
    // Over the board: the pause overlay, and the result screen of a round with its score.
    virtual void openPauseOverlay() = 0;
    virtual void showRoundResult(int score) = 0;

protected:
    ~Shell() = default;
};
