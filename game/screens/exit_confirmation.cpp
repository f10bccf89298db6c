// The exit confirmation: a panel with No and Yes built on the main menu layer itself.
#include "eng/director.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "screens/menu_layer.h"
#include "session/my_singleton.h"

void MenuLayer::BackButtonFunc() {
    eng::Director* director = eng::Director::get();
    const eng::Size w = director->getWinSize();
    const float frameHeight = director->getFrameSize().height;

    eng::Sprite* panel = eng::Sprite::create("PU_bg.png");
    panel->setPosition(w.width / 2, w.height / 2);
    addChild(panel, 2006, kExitPanelTag);

    eng::Sprite* dimmer = eng::Sprite::create(frameHeight > 820 && frameHeight < 860 ? "alpha_hd.png" : "alpha.png");
    dimmer->setPosition(w.width / 2, w.height / 2);
    addChild(dimmer, 2005, kExitDimmerTag);

    const float panelWidth = panel->getContentSize().width;
    eng::MenuItemImage* no =
        eng::MenuItemImage::create("PU_btnN.png", "PU_btnN.png", eng::menuHandler(this, &MenuLayer::onNo));
    // Both offsets use the No button's width.
    const float noWidth = no->getContentSize().width;
    eng::Menu* noMenu = eng::Menu::create({no});
    noMenu->setPosition(panelWidth / 2 - noWidth / 2 - 20, 60);
    panel->addChild(noMenu, 2005, kExitNoTag);

    eng::MenuItemImage* yes =
        eng::MenuItemImage::create("PU_btnY.png", "PU_btnY.png", eng::menuHandler(this, &MenuLayer::onYes));
    eng::Menu* yesMenu = eng::Menu::create({yes});
    yesMenu->setPosition(panelWidth / 2 + noWidth / 2 + 20, 60);
    panel->addChild(yesMenu, 2005, kExitYesTag);
}

// Progress is not written: the menu wrote it when it was built.
void MenuLayer::onYes(eng::Ref*) {
    removeAllChildren(true);
    eng::Director::get()->end();
}

void MenuLayer::onNo(eng::Ref*) {
    backKeyEnabled = true;
    MySingleton* manager = MySingleton::sharedGameManager();
    manager->isPopupOpen = false;
    manager->isExitConfirmOpen = false;
    eng::Director::get()->resume();
    // The buttons live in the panel; the last two removals find nothing and are harmless.
    removeChildByTag(kExitPanelTag, true);
    removeChildByTag(kExitDimmerTag, true);
    removeChildByTag(kExitNoTag, true);
    removeChildByTag(kExitYesTag, true);
}
