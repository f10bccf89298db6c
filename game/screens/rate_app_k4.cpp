/*
 * Counts uses of the app and now and then asks the player to rate it. Creating the layer is enough
 * to run the whole path: initLayer leads to incrementAndRate, which counts the use and then shows
 * the question if the count is due and the network is reachable. While the question is up the
 * layer also holds a touch handler, which each way out removes again. Counts and answers are kept
 * in the key-value store, so they last between launches.
 */
#include "screens/rate_app_k4.h"

#include <cstdio>
#include <string>

#include "bridge/host_calls.h"
#include "eng/director.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "eng/touch.h"
#include "eng/touch_dispatcher.h"
#include "eng/user_default.h"
#include "model/saturating_add.h"
#include "session/shell.h"
#include "ui/alert_view.h"

namespace {

// These names are the keys of the saved values. Changing one makes the value already stored under
// it read as its default.
constexpr const char* kCurrentVersion = "kAppiraterCurrentVersion";
constexpr const char* kFirstUseDate = "kAppiraterFirstUseDate";
constexpr const char* kUseCount = "kAppiraterUseCount";
constexpr const char* kSignificantEventCount = "kAppiraterSignificantEventCount";
constexpr const char* kRatedCurrentVersion = "kAppiraterRatedCurrentVersion";
constexpr const char* kDeclinedToRate = "kAppiraterDeclinedToRate";
constexpr const char* kReminderRequestDate = "kAppiraterReminderRequestDate";

// The host's time value as decimal text; nothing reads it back.
std::string currentTimeText() {
    char buffer[51];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(host_calls::getTime()));
    return buffer;
}

}  // namespace

RateAppK4* RateAppK4::initRateAppK4() {
    auto* layer = new RateAppK4();
    layer->initLayer();
    layer->autorelease();  // the menu only adds it
    return layer;
}

RateAppK4::~RateAppK4() = default;

RateAppK4* RateAppK4::initLayer() {
    appLaunched(true);
    return this;
}

void RateAppK4::appLaunched(bool) { incrementAndRate(); }

void RateAppK4::incrementAndRate() {
    incrementUseCount();
    // The network is asked only when a prompt is due. A due use without a connection is simply
    // passed over: offline at use 7, the next chance is use 15.
    if (ratingConditionsHaveBeenMet() && connectedToNetwork()) {
        registerWithTouchDispatcher();
        showRatingAlert();
    }
}

void RateAppK4::incrementUseCount() {
    const int version = host_calls::getVersion();
    eng::KeyValueStore* store = eng::userDefault();

    int stored = store->getInteger(kCurrentVersion, 0);
    // Zero stands for nothing stored yet. Taking on the current version sends a first launch into
    // the counting branch below, where its use count becomes 1.
    if (stored == 0) {
        stored = version;
        store->setInteger(kCurrentVersion, version);
    }

    if (stored == version) {
        // Only a date already set is rewritten, so a first install leaves it empty; nothing reads it.
        if (!store->getString(kFirstUseDate, "").empty()) store->setString(kFirstUseDate, currentTimeText());
        store->setInteger(kUseCount, saturatingAdd(store->getInteger(kUseCount, 0), 1));
    } else {
        // A different version starts over: with 3 stored and 4 running, the count goes back to 1
        // and the rated mark is dropped, so a player who has already rated can be asked again.
        const std::string now = currentTimeText();
        store->setInteger(kCurrentVersion, version);
        store->setString(kFirstUseDate, now);
        store->setInteger(kUseCount, 1);
        store->setInteger(kSignificantEventCount, 0);
        store->setBool(kRatedCurrentVersion, false);
        store->setBool(kDeclinedToRate, false);
        store->setDouble(kReminderRequestDate, 0.0);
    }
    store->flush();
}

// Due at uses 7, 15 and 25, then at each multiple of 50 (50, 100, 150), until the player has
// agreed to rate this version.
bool RateAppK4::ratingConditionsHaveBeenMet() {
    eng::KeyValueStore* store = eng::userDefault();
    if (store->getBool(kRatedCurrentVersion, false)) return false;
    const int uses = store->getInteger(kUseCount, 0);
    eng::log("rating prompt: use count %d", uses);
    // Needed because 0 % 50 is also 0, which would count as due.
    if (uses <= 0) return false;
    if (uses == 7 || uses == 15 || uses == 25) return true;
    return uses % 50 == 0;
}

bool RateAppK4::connectedToNetwork() { return host_calls::isInternetReachable(); }

void RateAppK4::showRatingAlert() {
    // The tag lets rateNowYes take away the popup alone and leave this layer in place.
    addChild(AlertView::create("", "", "", "", this, &RateAppK4::rateNowYes, &RateAppK4::rateNowNo), 100, kAlertTag);
}

void RateAppK4::registerWithTouchDispatcher() {
    eng::Director::get()->touchDispatcher().addTargetedHandler(this, static_cast<eng::TargetedTouchHandler*>(this),
                                                               kTouchPriority, true);
}

// Claims (and so swallows) touches outside the window picture; those on it go on to the
// popup's buttons and whatever else lies under the window.
bool RateAppK4::onTouchBegan(eng::Touch* touch) {
    const eng::Vec2 p = convertToNodeSpace(touch->getLocation());
    const eng::Size win = eng::Director::get()->getWinSize();
    // The sprite is made only to measure the picture. With a 480 by 800 window and a 400 by 300
    // picture, the rectangle runs from x 40 to 440 and y 250 to 550, so a touch at (20, 400) is
    // claimed and one at (240, 400) is not.
    const eng::Size s = eng::Sprite::create("PU_4.png")->getContentSize();
    const eng::Rect window(win.width / 2 - s.width / 2, win.height / 2 - s.height / 2, s.width, s.height);
    return !window.containsPoint(p);
}

void RateAppK4::rateNowYes(eng::Ref*) {
    Shell::current()->playButtonSound();
    eng::Director::get()->touchDispatcher().removeHandlersOf(this);
    eng::KeyValueStore* store = eng::userDefault();
    store->setBool(kRatedCurrentVersion, true);
    // The answer is flushed before callRateMe hands over, so it is already stored whatever happens
    // to the app afterwards.
    store->flush();
    removeChildByTag(kAlertTag, true);
    Shell::current()->callRateMe();
}

// Stores nothing, so the question comes back at the next due count.
void RateAppK4::rateNowNo(eng::Ref*) {
    Shell::current()->playButtonSound();
    eng::Director::get()->touchDispatcher().removeHandlersOf(this);
    removeFromParent(true);
}

// A prompt that leaves the screen with the question up (the menu quitting under it) must
// not leave its handler behind.
void RateAppK4::onExit() {
    // Also runs after an answer has already removed the handler. The dispatcher was given a
    // pointer to this layer, so no handler may stay registered once the layer is off screen.
    eng::Director::get()->touchDispatcher().removeHandlersOf(this);
    eng::Layer::onExit();
}
