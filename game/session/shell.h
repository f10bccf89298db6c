#pragma once
// What the board and the screens ask of the root layer, which is all they know of it: the
// two screen switches, the overlays it lays over the board, the common click, the rating
// page and waiting for files still on their way.
#include <functional>

namespace eng {
class Node;
class Ref;
}  // namespace eng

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

    // Where the game may wait for a host still bringing in the art set (a browser streams
    // it): the boot's splash, the menu, and play after a round's tip. Natively every file is
    // in and nothing waits.
    enum class FilesFor { Splash, Menu, Play };
    virtual bool filesIn(FilesFor stage) const = 0;
    // `then` at once when the stage's files are in. Otherwise `holder` holds what it shows
    // (its actions and scheduled calls paused) and goes on, with `then`, in the frame they
    // arrive; a holder removed meanwhile goes on with nothing.
    virtual void afterFilesIn(eng::Node* holder, FilesFor stage, std::function<void()> then) = 0;

protected:
    ~Shell() = default;
};
