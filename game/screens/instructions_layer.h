#pragma once
// The help pages: three full-screen pictures over the main menu, paged with two arrows
// and closed with a menu button or the back key.
#include "eng/layer.h"

namespace eng {
class Menu;
class Sprite;
}  // namespace eng

class InstructionsLayer : public eng::Layer {
public:
    static InstructionsLayer* initInstructionsLayer();
    ~InstructionsLayer() override;

    InstructionsLayer* initLayer();
    void loadMainHelpScreen();
    void onRight(eng::Ref* sender);
    void onLeft(eng::Ref* sender);
    void onBack(eng::Ref* sender);
    void onBackKey() override;
    const char* typeName() const override { return "InstructionsLayer"; }

    eng::Sprite* helpPicture1 = nullptr;  // first page
    eng::Sprite* helpPicture3 = nullptr;  // second page
    eng::Sprite* helpPicture2 = nullptr;  // third page
    eng::Menu* leftArrow = nullptr;
    eng::Menu* rightArrow = nullptr;
    int pageIndex = 0;
    eng::Sprite* backdrop = nullptr;

private:
    void showPage();
};
