/*
 * Builds the settings page and turns knob drags into audio volumes. loadMainHelpScreen has
 * addSlider place each knob at the current volume and record its touch rectangle. A touch
 * beginning in a rectangle sets that knob's held flag, moves act on held knobs and carry their
 * rectangles along, and the end of the touch clears both flags. musicKnob is null until the
 * sliders exist and again after onBack, and the touch handlers return at once on that.
 */
#include "screens/setting_layer.h"

#include <algorithm>

#include "eng/audio.h"
#include "eng/director.h"
#include "eng/log.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "eng/touch.h"
#include "session/session.h"
#include "session/shell.h"
#include "ui/screen_layout.h"

SettingLayer* SettingLayer::initSettingLayer() {
    auto* layer = new SettingLayer();
    layer->initLayer();
    layer->autorelease();
    return layer;
}

SettingLayer::~SettingLayer() = default;

SettingLayer* SettingLayer::initLayer() {
    loadMainHelpScreen();
    return this;
}

void SettingLayer::loadMainHelpScreen() {
    // Ends as 0 or 27 on listed frames; on others the later assignment replaces either value. Here
    // it moves just the back button.
    topMargin = 0;
    const eng::Size w = eng::Director::get()->getVisibleSize();
    if (w.height > 820) topMargin = 27;
    // Other frames keep the page on its centred background.
    if (!screen_layout::isListedFrame(eng::Director::get()->getFrameSize()))
        topMargin = screen_layout::unlistedTopMargin(w.height);

    background = eng::Sprite::create("settings_bg.png");
    setBackKeyEnabled(true);
    setTouchEnabled(true);
    background->setPosition(w.width / 2, w.height / 2);
    addChild(background, 0);

    eng::Menu* back = eng::Menu::create({eng::MenuItemImage::createWithFrames(
        "back_btn.png", "back_ro.png", eng::menuHandler(this, &SettingLayer::onBack))});
    back->setPosition(78, 69 + topMargin);
    addChild(back, 0, kBackMenuTag);

    // The background is centred, so its captions, and the tracks under them, move with the
    // window's middle (the margin would leave them on the captions on windows under 800 points).
    const float shift = w.height / 2 - kDesignHeight / 2;
    eng::Audio* audio = eng::Audio::get();
    // At a window height of 854 the shift is 427 - 400 = 27, which puts the tracks at 497 and 377;
    // at 800 it is 0.
    addSlider(kMusicTrackY + shift, audio->getBackgroundMusicVolume(), musicKnob, musicKnobPressed, musicKnobRect);
    addSlider(kEffectsTrackY + shift, audio->getEffectsVolume(), effectsKnob, effectsKnobPressed, effectsKnobRect);
}

// The knob, pressed and rect parameters are references to the layer's own fields, so this call is
// what fills them in for the touch handlers.
void SettingLayer::addSlider(float y, float volume, eng::Sprite*& knob, eng::Sprite*& pressed, KnobRect& rect) {
    eng::Sprite* track = eng::Sprite::create("settings_track.png");
    track->setPosition((kTrackLeft + kTrackRight) / 2, y);
    addChild(track, 1);

    // Strictly inside the track, where a drag can also bring it.
    const float x = std::clamp(kTrackLeft + volume * (kTrackRight - kTrackLeft), kTrackLeft + 1, kTrackRight - 1);
    // Volume 0.5 gives x = 70 + 0.5 * 330 = 235; volumes 0 and 1 are clamped to 71 and 399.
    knob = eng::Sprite::create("settings_knob.png");
    knob->setPosition(x, y);
    addChild(knob, 2);

    pressed = eng::Sprite::create("settings_knob_pressed.png");
    pressed->setPosition(x, y);
    pressed->setVisible(false);
    addChild(pressed, 3);

    const eng::Size size = knob->getContentSize();
    rect = {int(x - size.width / 2), int(y - size.height / 2), int(size.width), int(size.height)};
}

void SettingLayer::onBack(eng::Ref*) {
    // Leaving the parent may drop the last outside reference to this layer, so the guard keeps it
    // alive until the method returns.
    eng::RefGuard keep(this);
    Shell* root = Shell::current();
    root->playButtonSound();
    removeAllChildren(true);
    // The sprites went with the children; cleared pointers make a late touch return early instead
    // of using them.
    background = musicKnob = effectsKnob = musicKnobPressed = effectsKnobPressed = nullptr;
    musicHeld = effectsHeld = false;
    removeFromParent(true);
    root->addMenuLayer(nullptr);
}

void SettingLayer::onBackKey() { onBack(nullptr); }

void SettingLayer::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty() || !musicKnob) return;
    const eng::Vec2 p = touches.front()->getLocation();
    const int px = int(p.x), py = int(p.y);
    const KnobRect& m = musicKnobRect;
    const KnobRect& e = effectsKnobRect;
    // The music knob is tested first, so it would win a point lying in both rectangles.
    if (isPointInRect(px, py, m.x, m.y, m.width, m.height)) {
        musicHeld = true;
        musicKnobPressed->setVisible(true);
    } else if (isPointInRect(px, py, e.x, e.y, e.width, e.height)) {
        effectsHeld = true;
        effectsKnobPressed->setVisible(true);
    } else {
        musicHeld = false;
        effectsHeld = false;
        musicKnobPressed->setVisible(false);
        effectsKnobPressed->setVisible(false);
    }
}

void SettingLayer::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    if (touches.empty() || !musicKnob) return;
    const float x = touches.front()->getLocation().x;
    // Beyond either end of the track the knob and the volume stay as the last move on the track
    // left them.
    const bool onTrack = kTrackLeft < x && x < kTrackRight;
    eng::Audio* audio = eng::Audio::get();

    if (musicHeld && onTrack) {
        musicKnob->setPosition(x, musicKnob->getPositionY());
        musicKnobPressed->setPosition(x, musicKnobPressed->getPositionY());
        musicKnobRect.x = int(x - musicKnob->getContentSize().width / 2 - 5);
        audio->setBackgroundMusicVolume(CalculateSoundValue(int(x)));
    }
    if (effectsHeld && onTrack) {
        effectsKnob->setPosition(x, effectsKnob->getPositionY());
        effectsKnobPressed->setPosition(x, effectsKnobPressed->getPositionY());
        // The rectangle follows the knob so that the next touch is tested where the knob now
        // stands.
        effectsKnobRect.x = int(x - effectsKnob->getContentSize().width / 2);
        audio->setEffectsVolume(CalculateSoundValue(int(x)));
        // The player hears the new effects volume at each move.
        if (Session::current()->isSoundOn) Shell::current()->playButtonSound();
    }
}

void SettingLayer::onTouchesEnded(const std::vector<eng::Touch*>&) {
    if (!musicKnob) return;
    musicHeld = false;
    effectsHeld = false;
    musicKnobPressed->setVisible(false);
    effectsKnobPressed->setVisible(false);
}

// The product is taken before the division, which would otherwise truncate to 0 along the track. x
// = 235 gives 165 * 100 / 330 = 50, so 0.5; x = 399 gives 99, so 0.99; x = 71 gives 0.
float SettingLayer::CalculateSoundValue(int x) {
    // Integer arithmetic: the slider moves in whole percent and never reaches 100.
    const int percent = ((x - int(kTrackLeft)) * 100) / int(kTrackRight - kTrackLeft);
    eng::log("newSoundValue : %f", double(percent));
    return percent / 100.0f;
}

// A rectangle of zero width or height, as a KnobRect starts out, contains no point.
bool SettingLayer::isPointInRect(int px, int py, int x, int y, int width, int height) {
    return px > x && px < x + width && py > y && py < y + height;
}
