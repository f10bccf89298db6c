#pragma once
// The friends leaderboard: a background and a back button; after its login button a
// spinner and a once-a-second poll until the host has said how many friends will come;
// then a vertical scroll list with one row per friend the host delivers, and an invite
// button. The host's deliveries reach it through `sharedInstance()` (shell/native_entry).
#include <vector>

#include "eng/layer.h"

namespace eng {
class ScrollView;
class Sprite;
}  // namespace eng

class k4Animation;

class FacebookLeaderboard : public eng::Layer {
public:
    static constexpr int kLoadingBatchTag = 7;
    static constexpr int kBackMenuTag = 113;
    static constexpr int kSpinnerTag = 113;  // the spinner shares the back menu's tag
    static constexpr int kLoginMenuTag = 114;
    static constexpr int kInviteMenuTag = 115;
    static constexpr float kRowHeight = 80;
    static constexpr float kViewWidth = 520;
    static constexpr float kViewHeight = 480;

    // Under deferred release: the caller adds it to a parent, which then owns it.
    static FacebookLeaderboard* initFacebookLeaderboard();
    // The session's one leaderboard. Without one, a bare layer (not built, never on screen)
    // whose one reference the session holds; work scheduled on it waits, and it is released
    // as soon as a built leaderboard takes its place.
    static FacebookLeaderboard* sharedInstance();
    // The session's leaderboard, built or bare, if it has one; makes none.
    static FacebookLeaderboard* heldInstance();

    FacebookLeaderboard() = default;
    ~FacebookLeaderboard() override;
    FacebookLeaderboard* initLayer();
    const char* typeName() const override { return "FacebookLeaderboard"; }

    void showFacebookLogin();
    void onFbLogin(eng::Ref* sender);
    void tick(float dt);
    void loadFacebookLeaderboard();
    // Adds the row of the friend in the session's mailbox; scheduled once per delivery.
    void addNextFriend(float dt);
    void onFbInviteFriends(eng::Ref* sender);
    void onBack(eng::Ref* sender);
    void onBackKey() override;

    eng::Sprite* background = nullptr;
    k4Animation* loadingAnimation = nullptr;
    eng::Layer* listLayer = nullptr;
    int rowsAdded = 0;

    // One extra reference each, dropped when the leaderboard is emptied or goes.
    eng::ScrollView* scrollView = nullptr;
    std::vector<eng::Sprite*> photos;
    // The invitation last composed; nothing hands it to the host yet.
    char inviteText[100] = {};
    // Emptied by back: later deliveries are only counted.
    bool closed = false;

private:
    void releaseHeldNodes();
};
