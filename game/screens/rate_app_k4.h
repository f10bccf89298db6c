#pragma once
// The rating prompt: counts the visits to the main menu per app version and, at a few
// fixed counts, asks the player to rate the game. While the question is up it holds a
// touch handler ahead of every other one that lets through only touches on the window.
#include "eng/layer.h"

class RateAppK4 : public eng::Layer {
public:
    static constexpr int kTouchPriority = -2147483647;
    static constexpr int kAlertTag = 100;

    static RateAppK4* initRateAppK4();
    ~RateAppK4() override;

    RateAppK4* initLayer();
    void appLaunched(bool flag);
    void incrementAndRate();
    void incrementUseCount();
    bool ratingConditionsHaveBeenMet();
    bool connectedToNetwork();
    void showRatingAlert();
    void rateNowYes(eng::Ref* sender);
    void rateNowNo(eng::Ref* sender);

    void registerWithTouchDispatcher() override;
    bool onTouchBegan(eng::Touch* touch) override;
    void onExit() override;
    const char* typeName() const override { return "RateAppK4"; }
};
