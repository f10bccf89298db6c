/*
 * Builds a popup from pictures, shows it with a short bounce and reports which of two buttons was
 * tapped. Creation stores the target and both callbacks, then builds a backdrop and, above it, a
 * window that carries the button menu. A tap queues the chosen callback and then the popup's
 * removal as one action sequence, so the answer arrives only while the popup's actions run.
 */
#include "ui/alert_view.h"

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/menu.h"
#include "eng/sprite.h"

AlertView* AlertView::create(const char* text1, const char* text2, const char* text3, const char* text4,
                             eng::Ref* target, Callback firstCallback, Callback secondCallback) {
    auto* popup = new AlertView();
    if (!popup->init(text1, text2, text3, text4, target, std::move(firstCallback), std::move(secondCallback))) {
        // Drops the reference that new gave. On success autorelease gives it up later instead, so
        // the caller must add the popup to a parent or retain it.
        popup->release();
        return nullptr;
    }
    popup->autorelease();
    return popup;
}

AlertView::~AlertView() = default;

bool AlertView::init(const char*, const char*, const char*, const char*, eng::Ref* target_, Callback firstCallback_,
                     Callback secondCallback_) {
    target = target_;
    firstCallback = std::move(firstCallback_);
    secondCallback = std::move(secondCallback_);

    const eng::Size w = eng::Director::get()->getVisibleSize();
    setPosition(w.width / 2, w.height / 2);

    eng::Sprite* backdrop = eng::Sprite::create("blank.png");
    backdrop->setTextureRect(eng::Rect(0, 0, w.width, w.height));
    backdrop->setColor({0, 0, 0});
    backdrop->setOpacity(0);
    addChild(backdrop, 1000);

    eng::MenuItemImage* window = eng::MenuItemImage::create("PU_4.png", "PU_4.png");
    eng::Menu* windowMenu = eng::Menu::create({window});
    windowMenu->setPosition(0, 0);
    addChild(windowMenu, 1001, kWindowMenuTag);

    eng::MenuItemImage* first = eng::MenuItemImage::create("PU_4_btn_1.png", "PU_4_btn_1a.png",
                                                           eng::menuHandler(this, &AlertView::button1Callback));
    eng::MenuItemImage* second = eng::MenuItemImage::create("PU_4_btn_2.png", "PU_4_btn_2a.png",
                                                            eng::menuHandler(this, &AlertView::button2Callback));
    eng::Menu* buttons = eng::Menu::create({first, second});
    buttons->alignItemsHorizontallyWithPadding(20);
    // In the window's own coordinates: for buttons 60 high, y is 60 / 2 + 16 = 46.
    buttons->setPosition(window->getContentSize().width / 2, first->getContentSize().height / 2 + 16);
    // As a child of the window, the button menu scales with its bounce.
    window->addChild(buttons);

    backdrop->runAction(eng::FadeTo::create(0.1, 150));
    window->runAction(eng::Sequence::create({
        eng::ScaleTo::create(0.15, 1.1f),
        eng::ScaleTo::create(0.1, 0.9f),
        eng::ScaleTo::create(0.05, 1.0f),
    }));
    return true;
}

void AlertView::button1Callback(eng::Ref*) { answer(firstCallback); }
void AlertView::button2Callback(eng::Ref*) { answer(secondCallback); }

// Deferred to the popup's next action step. The callback may remove the popup (or its
// parent): the action manager keeps the popup alive through that step, and the removal
// stops the rest of the sequence.
void AlertView::answer(const Callback& callback) {
    Callback call = callback;
    runAction(eng::Sequence::create({
        eng::CallFuncO::create(
            [call](eng::Ref* object) {
                // An empty callback is skipped, and the popup still goes away afterwards.
                if (call) call(object);
            },
            target),
        eng::CallFunc::create([this] { cleanUpCallback(); }),
    }));
}

void AlertView::cleanUpCallback() {
    // The callback may have taken the popup out already; then there is nothing left to remove.
    if (getParent()) removeFromParent(true);
}

eng::Rect AlertView::getPopUpWindowSize() const {
    // The box is that of the menu around the window; without that menu the result is a default
    // rect.
    const eng::Node* windowMenu = getChildByTag(kWindowMenuTag);
    return windowMenu ? windowMenu->getBoundingBox() : eng::Rect();
}
