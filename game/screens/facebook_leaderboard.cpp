#include "screens/facebook_leaderboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "eng/director.h"
#include "eng/image.h"
#include "eng/label.h"
#include "eng/log.h"
#include "eng/menu.h"
#include "eng/scroll_view.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "eng/texture.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "session/shell.h"
#include "ui/k4_animation.h"
#include "ui/screen_layout.h"

namespace {

constexpr const char* kFont = "tahomabd.ttf";
constexpr float kFontSize = 20;
constexpr eng::Color3B kRowColour{255, 242, 107};

// Offsets of the row's columns from the list's centre.
constexpr float kNameDx = -20;
constexpr float kScoreDx = 120;
constexpr float kRankDx = -200;
constexpr float kStripeDx = -20;
constexpr float kPhotoDx = -155;

// Other frames keep the page on its centred background, laid out for 854-point windows.
float pageMargin() {
    eng::Director* d = eng::Director::get();
    if (screen_layout::isListedFrame(d->getFrameSize())) return 0;
    return screen_layout::unlistedTopMargin(d->getWinSize().height, 854);
}

// A name keeps this far from the photo's frame on the stripe and from the score.
constexpr float kPhotoFrameRight = kPhotoDx + 23;
constexpr float kNameGap = 6;
constexpr float kNarrowestName = 0.75f;
constexpr const char* kEllipsis = "\u2026";

// Drops the last character of a UTF-8 text, all its bytes.
void dropLastCharacter(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// Narrows a long name, then shortens it by whole characters with an ellipsis, so that centred
// on its place it keeps clear of the photo's frame and of the score beside it.
void fitName(eng::Label* name, const eng::Label* score, float centre) {
    const float x = centre + kNameDx;
    const float scoreLeft = score->getPositionX() - score->getContentSize().width / 2;
    const float room = 2 * std::min(x - (centre + kPhotoFrameRight) - kNameGap, scoreLeft - kNameGap - x);
    float width = name->getContentSize().width;
    if (room <= 0 || width <= room) return;
    const float scale = std::max(kNarrowestName, room / width);
    name->setScale(scale);
    std::string text = name->getString();
    while (width * scale > room && !text.empty()) {
        dropLastCharacter(text);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        name->setString(text + kEllipsis);
        width = name->getContentSize().width;
    }
}

eng::Label* rowLabel(const std::string& text) {
    eng::Label* label = eng::Label::create(text, kFont, kFontSize);
    label->setColor(kRowColour);
    return label;
}

// A host that announces a negative count gets an empty list, not a negative size.
float listHeight(int count) { return float(std::max(count, 0)) * FacebookLeaderboard::kRowHeight; }

}  // namespace

FacebookLeaderboard* FacebookLeaderboard::initFacebookLeaderboard() {
    auto* board = new FacebookLeaderboard();
    board->initLayer();
    board->autorelease();
    return board;
}

FacebookLeaderboard* FacebookLeaderboard::sharedInstance() {
    Session& session = *Session::current();
    if (!session.leaderboard) {
        // Nothing else would hold it: the session keeps the reference `new` gave.
        auto* bare = new FacebookLeaderboard();
        session.leaderboard = bare;
        session.bareLeaderboard = bare;
    }
    return static_cast<FacebookLeaderboard*>(session.leaderboard);
}

FacebookLeaderboard* FacebookLeaderboard::heldInstance() {
    Session* s = Session::current();
    return s ? static_cast<FacebookLeaderboard*>(s->leaderboard) : nullptr;
}

FacebookLeaderboard::~FacebookLeaderboard() {
    releaseHeldNodes();
    // Never leave the shared pointer on a destroyed layer.
    if (Session* s = Session::current()) {
        if (s->leaderboard == this) s->leaderboard = nullptr;
        if (s->bareLeaderboard == this) s->bareLeaderboard = nullptr;
    }
}

void FacebookLeaderboard::releaseHeldNodes() {
    for (eng::Sprite* photo : photos) photo->release();
    photos.clear();
    if (scrollView) {
        eng::ScrollView* view = scrollView;
        scrollView = nullptr;
        view->release();
    }
}

FacebookLeaderboard* FacebookLeaderboard::initLayer() {
    const eng::Size w = eng::Director::get()->getWinSize();

    background = eng::Sprite::create("leaderboard.png");
    background->setPosition(w.width / 2, w.height / 2);
    addChild(background, -1);

    // Off until the list is complete; held meanwhile, so the key does nothing at all.
    setBackKeyEnabled(false);
    setBackKeyHeld(true);

    addChild(eng::SpriteBatchNode::create("Loading.png", 100), 100, kLoadingBatchTag);
    eng::SpriteFrameCache::get()->addSpriteFramesWithFile("Loading.plist");

    // A bare layer waiting in the shared pointer is dropped with whatever it had pending.
    Session& session = *Session::current();
    if (session.bareLeaderboard != this) session.releaseBareLeaderboard();
    session.leaderboard = this;
    rowsAdded = 0;

    eng::Menu* back = eng::Menu::create({eng::MenuItemImage::createWithFrames(
        "back_btn.png", "back_ro.png", eng::menuHandler(this, &FacebookLeaderboard::onBack))});
    back->setPosition(78, 69.45f + pageMargin());
    addChild(back, 0, kBackMenuTag);
    return this;
}

void FacebookLeaderboard::showFacebookLogin() {
    const eng::Size w = eng::Director::get()->getWinSize();
    eng::Menu* login = eng::Menu::create({eng::MenuItemImage::create(
        "leaderboard_sign.png", "leaderboard_sign_ro.png", eng::menuHandler(this, &FacebookLeaderboard::onFbLogin))});
    login->setPosition(w.width / 2, w.height / 2 - 30);
    addChild(login, 1, kLoginMenuTag);
}

void FacebookLeaderboard::onFbLogin(eng::Ref* sender) {
    const eng::Size w = eng::Director::get()->getWinSize();
    if (auto* button = dynamic_cast<eng::MenuItem*>(sender)) {
        button->setOpacity(0);
        button->setEnabled(false);
    }

    k4Animation* spinner = k4Animation::initK4Animation();
    spinner->createAnimation("Loading_00", 18, 0.1f, 0);
    spinner->setPosition(w.width / 2, w.height / 2 + 10);
    addChild(spinner, 101, kSpinnerTag);
    loadingAnimation = spinner;

    schedule(
        "tick", [this](float dt) { tick(dt); }, 1.0);
    Session::current()->mailbox.friendCountReceived = false;
}

void FacebookLeaderboard::tick(float) {
    Session* session = Session::current();
    if (!session->mailbox.friendCountReceived) return;
    unschedule("tick");
    const float height = listHeight(session->mailbox.friendCount);

    if (!listLayer) {
        listLayer = eng::Layer::create();
        listLayer->setContentSize(eng::Size(eng::Director::get()->getWinSize().width, height));
        listLayer->setPosition(0, 0);
        listLayer->setAnchorPoint({0, 0});
    }

    eng::ScrollView* view = eng::ScrollView::create(eng::Size(kViewWidth, kViewHeight), listLayer);
    view->retain();
    if (scrollView) scrollView->release();
    scrollView = view;
    view->setPosition(0, 120 + pageMargin());
    // Shown from its top: the list's upper edge meets the viewport's.
    view->setContentOffset({0, kViewHeight - height}, false);
    view->setDirection(eng::ScrollView::Direction::Vertical);
    view->setContentSize(eng::Size(kViewWidth, height));
    view->setBounceable(true);
    addChild(view, 2);

    loadFacebookLeaderboard();
}

void FacebookLeaderboard::loadFacebookLeaderboard() {
    const eng::Size w = eng::Director::get()->getWinSize();
    eng::Menu* invite = eng::Menu::create(
        {eng::MenuItemImage::create("leaderboard_challenge.png", "leaderboard_challenge_ro.png",
                                    eng::menuHandler(this, &FacebookLeaderboard::onFbInviteFriends))});
    invite->setPosition(w.width / 2 + 100, 60 + pageMargin());
    addChild(invite, 1, kInviteMenuTag);
}

void FacebookLeaderboard::addNextFriend(float) {
    Session* session = Session::current();

    ++rowsAdded;
    if (rowsAdded == session->mailbox.friendCount && !closed) {
        if (loadingAnimation) {
            loadingAnimation->releaseAnimation();  // it leaves this layer, which owned it
            loadingAnimation = nullptr;
        }
        setBackKeyEnabled(true);
        setBackKeyHeld(false);
    }
    unschedule("addNextFriend");
    if (!listLayer) return;

    const eng::Size list = listLayer->getContentSize();
    const float centre = list.width / 2;
    // In floats: a wild rank from the host must not overflow.
    const float y = list.height - kRowHeight / 2 - (float(session->mailbox.friendRank) - 1) * kRowHeight;

    eng::Label* name = rowLabel(session->mailbox.friendName);
    name->setPosition(centre + kNameDx, y);
    listLayer->addChild(name, 1000);

    eng::Label* score = rowLabel(session->mailbox.friendScore);
    score->setPosition(centre + kScoreDx, y);
    listLayer->addChild(score, 1000);

    fitName(name, score, centre);

    char rankText[16] = {};
    std::snprintf(rankText, sizeof rankText, "%d", session->mailbox.friendRank);
    eng::Label* rank = rowLabel(rankText);
    rank->setPosition(centre + kRankDx, y);
    listLayer->addChild(rank, 1445);

    eng::Sprite* stripe = eng::Sprite::create("leaderboard_stripe.png");
    stripe->setScaleY(0.9f);
    stripe->setPosition(centre + kStripeDx, y);
    listLayer->addChild(stripe, 14);

    if (session->mailbox.friendPhotoFlag == -1) return;

    const size_t length =
        std::min(size_t(std::max(session->mailbox.friendPhotoLength, 0)), session->mailbox.friendPhotoData.size());
    eng::DecodeResult decoded =
        eng::decodeJpeg(session->mailbox.friendPhotoData.data(), length, eng::DecodeLimits::networkPhoto());
    eng::Texture* texture =
        decoded.ok() ? eng::TextureCache::get()->addImageData("friend-photo", decoded.image, false) : nullptr;
    if (texture) {
        eng::Sprite* photo = eng::Sprite::createWithTexture(texture);
        photo->setPosition(centre + kPhotoDx, y);
        photo->retain();
        photos.push_back(photo);
        listLayer->addChild(photo, 1000);
    } else {
        // The row stays, without its photo.
        eng::logOnce("leaderboard-photo", "leaderboard: a friend's photo is not a usable JPEG (%s); shown without it",
                     decoded.ok() ? "empty image" : decoded.error.c_str());
    }

    // The texture keeps its own pixels; the mailbox's bytes and the decoded image go.
    std::vector<uint8_t>().swap(session->mailbox.friendPhotoData);
    session->mailbox.friendPhotoLength = 0;
}

void FacebookLeaderboard::onFbInviteFriends(eng::Ref*) {
    Session* session = Session::current();
    if (session->leaderboardFromMenu) {
        eng::log("leaderboard: invite from the menu; no score to share");
        return;
    }
    std::memset(inviteText, 0, sizeof inviteText);
    std::snprintf(inviteText, sizeof inviteText, "I just scored %d in Bramble Toad, Awesome game. Can you beat me?",
                  session->lastScore);
}

void FacebookLeaderboard::onBack(eng::Ref*) {
    eng::RefGuard keep(this);
    Shell* root = Shell::current();
    Session* session = Session::current();
    MySingleton* manager = MySingleton::sharedGameManager();

    session->mailbox.friendCountReceived = false;
    root->playButtonSound();
    manager->isExitConfirmOpen = false;
    manager->isPopupOpen = false;
    unschedule("tick");
    removeAllChildren(true);

    // Both pointed at children that have just gone.
    loadingAnimation = nullptr;
    listLayer = nullptr;
    background = nullptr;
    releaseHeldNodes();
    closed = true;
    // Emptied over the result screen, the layer must not keep the key from it.
    setBackKeyEnabled(false);
    setBackKeyHeld(false);

    if (session->leaderboardFromMenu) root->addMenuLayer(nullptr);
}

void FacebookLeaderboard::onBackKey() { onBack(nullptr); }
