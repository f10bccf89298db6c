#pragma once
// The root layer: the one child of the game's only scene. It loads the shared effect
// atlases and sounds, plays the boot sequence and switches full screens; what the screens
// share lives in the session.
#include <functional>
#include <string>
#include <vector>

#include "eng/layer.h"
#include "session/shell.h"

namespace eng {
class Scene;
class Sprite;
}  // namespace eng

class GameScene : public eng::Layer, public Shell {
public:
    static eng::Scene* scene();
    static GameScene* sharedScene();

    GameScene();
    ~GameScene() override;
    const char* typeName() const override { return "GameScene"; }

    void addMenuLayer(eng::Ref* sender) override;
    void addGameLayer(eng::Ref* sender) override;
    void playButtonSound() override;
    void callRateMe() override;
    void openPauseOverlay() override;
    void showRoundResult(int score) override;

    bool filesIn(FilesFor stage) const override;
    void afterFilesIn(eng::Node* holder, FilesFor stage, std::function<void()> then) override;

    // The first picture of the boot sequence, while it is up.
    eng::Sprite* companyLogo = nullptr;

private:
    void startBootSequence();
};
