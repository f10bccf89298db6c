#pragma once
// The settings page: a back button and two volume sliders, music and effects, that set
// the audio module's volumes while a knob is dragged. Nothing on the page is saved.
#include <vector>

#include "eng/layer.h"

namespace eng {
class Sprite;
}  // namespace eng

class SettingLayer : public eng::Layer {
public:
    static constexpr int kBackMenuTag = 113;
    // The tracks, as the page's background draws their captions (window points, no margin).
    static constexpr float kTrackLeft = 70;
    static constexpr float kTrackRight = 400;
    static constexpr float kMusicTrackY = 470;
    static constexpr float kEffectsTrackY = 350;
    // The tracks' heights above are for a window this tall; they follow the window's middle.
    static constexpr float kDesignHeight = 800;

    // Touch area of a knob, lower-left corner in world coordinates.
    struct KnobRect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Under deferred release: the caller adds it to the root layer.
    static SettingLayer* initSettingLayer();
    SettingLayer* initLayer();
    ~SettingLayer() override;
    const char* typeName() const override { return "SettingLayer"; }

    void loadMainHelpScreen();
    void onBack(eng::Ref* sender);
    void onBackKey() override;

    void onTouchesBegan(const std::vector<eng::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<eng::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<eng::Touch*>& touches) override;

    float CalculateSoundValue(int x);
    // Strictly inside: a point on an edge is outside.
    bool isPointInRect(int px, int py, int x, int y, int width, int height);

    eng::Sprite* background = nullptr;
    float topMargin = 0;
    eng::Sprite* musicKnob = nullptr;
    eng::Sprite* effectsKnob = nullptr;
    eng::Sprite* musicKnobPressed = nullptr;
    eng::Sprite* effectsKnobPressed = nullptr;
    KnobRect musicKnobRect;
    KnobRect effectsKnobRect;
    bool musicHeld = false;
    bool effectsHeld = false;

private:
    // Track, knob and pressed knob of one slider, showing `volume`.
    void addSlider(float y, float volume, eng::Sprite*& knob, eng::Sprite*& pressed, KnobRect& rect);
};
