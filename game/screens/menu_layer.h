#pragma once
// The main menu: music, Play, Help and the sound switch; the back key asks whether to
// quit. It also hosts the rating prompt, which decides by itself whether to appear.
#include "eng/layer.h"

class MenuLayer : public eng::Layer {
public:
    static constexpr int kSoundOnTag = 1000;
    static constexpr int kSoundOffTag = 1001;
    static constexpr int kRatePromptTag = 99;
    // The exit confirmation's nodes.
    static constexpr int kExitPanelTag = 2005;
    static constexpr int kExitDimmerTag = 2003;
    static constexpr int kExitNoTag = 2013;
    static constexpr int kExitYesTag = 2014;

    static MenuLayer* initMenuLayer();
    MenuLayer* initLayer();

    void onPlay(eng::Ref* sender);
    void onSettings(eng::Ref* sender);
    void onHelp(eng::Ref* sender);
    void onBackKey() override;

    // The exit confirmation.
    void BackButtonFunc();
    void onYes(eng::Ref* sender);
    void onNo(eng::Ref* sender);

    const char* typeName() const override { return "MenuLayer"; }

    float topMargin = 0;
    bool backKeyEnabled = false;

private:
    void addSoundButton(bool soundOn);
};
