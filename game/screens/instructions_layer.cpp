/*
 * Shows the help overlay and pages through its pictures. All three pages are created up front, and
 * paging only switches their visibility: the arrow handlers move pageIndex within 0 to 2, and
 * showPage works out from it which page and which arrows are seen. The close button and the back
 * key both end in onBack, which lowers the isHelpOpen flag that MenuLayer raises before it opens
 * this layer.
 */
#include "screens/instructions_layer.h"

#include "eng/director.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "session/my_singleton.h"
#include "session/shell.h"

InstructionsLayer* InstructionsLayer::initInstructionsLayer() {
    auto* layer = new InstructionsLayer();
    layer->initLayer();
    layer->autorelease();  // the menu only adds it
    return layer;
}

InstructionsLayer::~InstructionsLayer() = default;

InstructionsLayer* InstructionsLayer::initLayer() {
    loadMainHelpScreen();
    setBackKeyEnabled(true);

    const eng::Size w = eng::Director::get()->getVisibleSize();
    helpPicture1 = eng::Sprite::create("instruction_1.png");
    helpPicture2 = eng::Sprite::create("instruction_2.png");
    helpPicture3 = eng::Sprite::create("instruction_3.png");
    for (eng::Sprite* page : {helpPicture1, helpPicture2, helpPicture3}) {
        page->setPosition(w.width / 2, w.height / 2);
        addChild(page, 0);
    }
    // This starting state must match what showPage gives for pageIndex 0: first page seen, left
    // arrow hidden, right arrow shown.
    helpPicture2->setVisible(false);
    helpPicture3->setVisible(false);

    eng::MenuItemImage* left = eng::MenuItemImage::create("instruction_btn_left.png", "instruction_btn_left.png",
                                                          eng::menuHandler(this, &InstructionsLayer::onLeft));
    leftArrow = eng::Menu::create({left});
    // Each arrow sits half its own width in from its edge. With arrows 60 wide on a view 480 wide,
    // the left one is at x 30 and the right one at x 450.
    leftArrow->setPosition(left->getContentSize().width / 2, w.height / 2);
    addChild(leftArrow, 0);
    leftArrow->setVisible(false);

    eng::MenuItemImage* right = eng::MenuItemImage::create("instruction_btn_right.png", "instruction_btn_right.png",
                                                           eng::menuHandler(this, &InstructionsLayer::onRight));
    rightArrow = eng::Menu::create({right});
    rightArrow->setPosition(w.width - right->getContentSize().width / 2, w.height / 2);
    addChild(rightArrow, 0);
    rightArrow->setVisible(true);

    pageIndex = 0;
    return this;
}

void InstructionsLayer::loadMainHelpScreen() {
    const eng::Size w = eng::Director::get()->getVisibleSize();
    const float frameHeight = eng::Director::get()->getFrameSize().height;
    // A frame height strictly between 820 and 860 takes the hd picture, so 854 does and 860 does
    // not.
    backdrop = eng::Sprite::create(frameHeight > 820 && frameHeight < 860 ? "alpha_hd.png" : "alpha.png");
    backdrop->setPosition(w.width / 2, w.height / 2);
    addChild(backdrop, 0);

    eng::MenuItemImage* close = eng::MenuItemImage::create("instruction_btn_menu.png", "instruction_btn_menu.png",
                                                           eng::menuHandler(this, &InstructionsLayer::onBack));
    eng::Menu* menu = eng::Menu::create({close});
    menu->setPosition(w.width / 2, w.height / 2 - 208);
    // The high z keeps the close button above the pages, which are added later at z 0.
    addChild(menu, 101);
}

void InstructionsLayer::onRight(eng::Ref*) {
    // Keeps pageIndex from passing 2, the last page; a refused step makes no sound either.
    if (pageIndex > 1) return;
    Shell::current()->playButtonSound();
    ++pageIndex;
    showPage();
}

void InstructionsLayer::onLeft(eng::Ref*) {
    if (pageIndex < 1) return;
    Shell::current()->playButtonSound();
    --pageIndex;
    showPage();
}

// Pages in order: "instruction_1", "instruction_3", "instruction_2".
void InstructionsLayer::showPage() {
    helpPicture1->setVisible(pageIndex == 0);
    helpPicture3->setVisible(pageIndex == 1);
    helpPicture2->setVisible(pageIndex == 2);
    leftArrow->setVisible(pageIndex != 0);
    rightArrow->setVisible(pageIndex != 2);
}

void InstructionsLayer::onBack(eng::Ref*) {
    Shell::current()->playButtonSound();
    // MenuLayer's Play, sound and Help handlers return at once while this flag is up, so leaving
    // without lowering it would keep them dead.
    MySingleton::sharedGameManager()->isHelpOpen = false;
    removeFromParent(true);
}

// A null sender will do because onBack does not use its argument.
void InstructionsLayer::onBackKey() { onBack(nullptr); }
