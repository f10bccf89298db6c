#include "screens/about_layer.h"

#include <cstdio>

#include "eng/actions.h"
#include "eng/director.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "session/shell.h"
#include "ui/screen_layout.h"

namespace {

constexpr float kCreditX = 240;
constexpr float kRiseStep = 135;

// Three 2 s climbs of 135 points; fades in with the first and out with the last, so the
// picture is gone 1 s before its 6 s end.
eng::Action* rise() {
    return eng::Sequence::create({
        eng::Spawn::create({eng::MoveBy::create(2, {0, kRiseStep}), eng::FadeIn::create(1)}),
        eng::MoveBy::create(2, {0, kRiseStep}),
        eng::Spawn::create({eng::MoveBy::create(2, {0, kRiseStep}), eng::FadeOut::create(1)}),
    });
}

// In place: fades in over the first second of 2 s, holds 2 s, fades out over 1 s.
eng::Action* stay() {
    return eng::Sequence::create({
        eng::Spawn::create({eng::DelayTime::create(2), eng::FadeIn::create(1)}),
        eng::DelayTime::create(2),
        eng::FadeOut::create(1),
    });
}

}  // namespace

AboutLayer* AboutLayer::initAboutLayer() {
    auto* layer = new AboutLayer();
    layer->initLayer();
    layer->autorelease();
    return layer;
}

AboutLayer::~AboutLayer() = default;

AboutLayer* AboutLayer::initLayer() {
    creditIndex = 1;
    topMargin = 0;
    loadAboutLayer();
    setBackKeyEnabled(true);
    // Set after the back button was placed: only the credit pictures take the margin, on
    // other frames the one that keeps them on the centred background.
    eng::Director* d = eng::Director::get();
    const float h = d->getVisibleSize().height;
    topMargin =
        screen_layout::isListedFrame(d->getFrameSize()) ? (h > 820 ? 27 : 0) : screen_layout::unlistedTopMargin(h);
    return this;
}

void AboutLayer::loadAboutLayer() {
    const eng::Size w = eng::Director::get()->getVisibleSize();
    background = eng::Sprite::create("credits_bg.png");
    background->setPosition(w.width / 2, w.height / 2);
    addChild(background, 0);

    eng::Menu* back = eng::Menu::create({eng::MenuItemImage::createWithFrames(
        "back_btn.png", "back_ro.png", eng::menuHandler(this, &AboutLayer::onBack))});
    back->setPosition(78, topMargin + 69);
    addChild(back, 0, kBackMenuTag);

    schedule(
        "CreditDisplay", [this](float dt) { CreditDisplay(dt); }, 1.0);
}

void AboutLayer::CreditDisplay(float) {
    if (creditIndex >= 1 && creditIndex <= kLastCredit) {
        char name[50] = {};
        std::snprintf(name, sizeof name, creditIndex <= 9 ? "credits/credits_0%d.png" : "credits/credits_%d.png",
                      creditIndex);
        const int index = creditIndex;
        ++creditIndex;
        // A frame missing from the cache leaves this step empty; the roll goes on.
        eng::SpriteFrame* frame = eng::SpriteFrameCache::get()->spriteFrameByName(name);
        if (!frame) return;

        const float startY = index <= 15 ? 140 : index == 16 ? 160 : 275;
        eng::Sprite* credit = eng::Sprite::createWithSpriteFrame(frame);
        credit->setAnchorPoint({0.5f, 0});
        credit->setScaleY(index == kLastCredit ? 1.0f : 1.3f);
        credit->setPosition(kCreditX, topMargin + startY);
        credit->setOpacity(0);
        // A finished picture is fully transparent: it leaves the layer.
        credit->runAction(eng::Sequence::create({
            index <= 15 ? rise() : stay(),
            eng::CallFuncN::create([](eng::Node* n) { n->removeFromParent(true); }),
        }));
        addChild(credit, 0);
    } else if (creditIndex == kRestartStep) {
        // Left at 18: every step until the first restart fires starts one more.
        runAction(eng::Sequence::create({
            eng::DelayTime::create(3),
            eng::CallFunc::create([this] { CreditResetDis(); }),
        }));
    }
}

void AboutLayer::CreditResetDis() {
    ++creditIndex;
    if (creditIndex > kLastStep) creditIndex = 1;
}

void AboutLayer::onBack(eng::Ref*) {
    eng::RefGuard keep(this);
    Shell* root = Shell::current();
    root->playButtonSound();
    removeFromParent(true);
    root->addMenuLayer(nullptr);
}

void AboutLayer::onBackKey() { onBack(nullptr); }
