#pragma once
// The root layer: the one child of the game's only scene. It loads the shared effect
// atlases and sounds, plays the boot sequence and switches full screens; what the screens
// share lives in the session.
#include <string>

#include "eng/layer.h"

namespace eng {
class Scene;
class Sprite;
}  // namespace eng

class GameScene : public eng::Layer {
public:
    static eng::Scene* scene();
    static GameScene* sharedScene();

    GameScene();
    ~GameScene() override;
    const char* typeName() const override { return "GameScene"; }

    void addMenuLayer(eng::Ref* sender);
    void addGameLayer(eng::Ref* sender);
    void playButtonSound();
    void callRateMe();
    // The in-game tip picture of a number of hintIndexArray.
    static std::string tipPictureName(int number);

    // The first picture of the boot sequence, while it is up.
    eng::Sprite* companyLogo = nullptr;

private:
    void startBootSequence();
};
