#pragma once
// The pause overlay: a dimmed panel over a frozen round with the sound switch, Menu,
// Retry and Resume stacked from the bottom up. Whoever opens it pauses the director;
// every button but the sound switch resumes it and closes the overlay.
#include "eng/layer.h"

namespace eng {
class Sprite;
}

class PauseLayer : public eng::Layer {
public:
    // Tags of the sound switch's menu on the panel. The overlay is built with 1001 in
    // both states; the switch then tags the on button 1000.
    static constexpr int kSoundOnTag = 1000;
    static constexpr int kSoundOffTag = 1001;

    // Under deferred release: the opener adds it to the root layer.
    static PauseLayer* initPauseLayer();
    PauseLayer* initLayer();

    void onSettings(eng::Ref* sender);
    void onMainMenu(eng::Ref* sender);
    void onRetry(eng::Ref* sender);
    void onPlay(eng::Ref* sender);
    void onBackKey() override;

    const char* typeName() const override { return "PauseLayer"; }

    eng::Sprite* pausePanel = nullptr;

private:
    void addSoundButton(bool soundOn, int z, int tag);
    // Resume's steps; the back key runs them too.
    void resumeRound();
};
