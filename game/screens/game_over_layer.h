#pragma once
// The round result screen, laid over the board when a round's clock has run out. It
// banks the round's coins and high score once, when it is built, and offers Retry, Menu
// and Share; the back key leaves like Menu.
#include "eng/layer.h"

namespace eng {
class Label;
class Sprite;
}  // namespace eng

class GameOverLayer : public eng::Layer {
public:
    static constexpr int kRetryTag = 11;
    static constexpr int kMenuTag = 12;

    // Under deferred release: the caller adds it to the root layer.
    static GameOverLayer* init(int score);
    GameOverLayer* initLayer(int score);

    void onRetryGame(eng::Ref* sender);
    void onMainMenu(eng::Ref* sender);
    void onFacebookShare(eng::Ref* sender);
    void onBackKey() override;

    const char* typeName() const override { return "GameOverLayer"; }

    // The score the screen was built for.
    int score = 0;
    eng::Sprite* resultPanel = nullptr;
    eng::Label* finalScoreLabel = nullptr;
    eng::Label* highScoreLabel = nullptr;
};
