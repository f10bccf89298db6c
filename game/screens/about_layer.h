#pragma once
// The credits page: a background, a back button and seventeen credit pictures that
// appear one a second, rise or stay and fade, then a pause and the roll starts again.
#include "eng/layer.h"

namespace eng {
class Sprite;
}  // namespace eng

class AboutLayer : public eng::Layer {
public:
    static constexpr int kBackMenuTag = 113;
    static constexpr int kLastCredit = 17;
    static constexpr int kRestartStep = 18;
    static constexpr int kLastStep = 20;

    // Under deferred release: the caller adds it to the root layer.
    static AboutLayer* initAboutLayer();
    AboutLayer* initLayer();
    ~AboutLayer() override;
    const char* typeName() const override { return "AboutLayer"; }

    void loadAboutLayer();
    void CreditDisplay(float dt);
    void CreditResetDis();
    void onBack(eng::Ref* sender);
    void onBackKey() override;

    int creditIndex = 1;
    float topMargin = 0;
    eng::Sprite* background = nullptr;
};
