/*
 * Launches the game on the first surface and carries it through background and foreground. The
 * launch picks the art set from the frame width, then builds the one scene. Going to the
 * background during a live round moves the session from running to paused under the pause overlay.
 */
#include "shell/app_delegate.h"

#include "board/in_game_main_layer.h"
#include "bridge/host_calls.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/notification_center.h"
#include "eng/texture.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/game_scene.h"

const Resource smallResource = {{320, 480}, "and480x320"};
const Resource mediumResource = {{480, 800}, "and800x480"};
const Resource largeResource = {{800, 1280}, "and1280x800"};
const Resource hugeResource = {{1080, 1920}, "and1920x1080"};
const float designResolutionSize[2] = {480, 800};

// The scale is the set's width over the design width of 480: a frame 480 wide takes mediumResource
// at 1.0, 800 takes largeResource at about 1.67, and 720 falls in the 700 to 750 band and takes
// hugeResource at 2.25.
ArtSet chooseArtSet(float width) {
    const Resource* r;
    if (width > largeResource.size[0]) {
        r = &hugeResource;
    } else if (width > mediumResource.size[0]) {
        // 720-pixel-wide screens take the large art, scaled down.
        r = (width > 700 && width < 750) ? &hugeResource : &largeResource;
    } else if (width > smallResource.size[0]) {
        r = &mediumResource;
    } else {
        r = &smallResource;
    }
    return {r, r->size[0] / designResolutionSize[0]};
}

AppDelegate::~AppDelegate() { eng::Audio::get()->end(); }

void AppDelegate::surfaceCreated(int, int) {
    if (!launched_) {
        // Set before the launch, so any further call takes the reload path below.
        launched_ = true;
        applicationDidFinishLaunching();
        return;
    }
    eng::TextureCache::get()->reloadAllTextures();
    eng::NotificationCenter::get()->post("event_come_to_foreground");
}

bool AppDelegate::applicationDidFinishLaunching() {
    host_calls::showVServe("showvserve");

    eng::Director* d = eng::Director::get();
    d->setDesignResolutionFixedWidth(designResolutionSize[0], designResolutionSize[1]);

    const ArtSet set = chooseArtSet(d->getFrameSize().width);
    d->setContentScaleFactor(set.contentScale);
    // The scale and search path must be in place before the scene is made, because its constructor
    // already loads pictures by name.
    eng::FileUtils::get()->setSearchPaths({set.resource->directory});

    d->setDisplayStats(false);
    d->setAnimationInterval(1.0 / 60);

    d->runWithScene(GameScene::scene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    eng::Director* d = eng::Director::get();
    d->stopAnimation();
    eng::Audio::get()->pauseBackgroundMusic();

    GameScene* root = GameScene::sharedScene();
    Session* session = Session::current();
    // The root is found through the session, so a non-null root means the session exists too.
    if (root && session->isGameRunning) {
        MySingleton* gm = MySingleton::sharedGameManager();
        gm->isPopupOpen = true;
        gm->isGameActive = false;
        if (InGameMainLayer* board = InGameMainLayer::sharedScene()) board->endTouchOnPause();
        root->openPauseOverlay();
        session->isPaused = true;
        // With this cleared, a second background call before play goes on adds no second overlay.
        session->isGameRunning = false;
        d->pause();
    }
}

void AppDelegate::applicationWillEnterForeground() {
    host_calls::showVServe("showvserve");
    eng::Director::get()->startAnimation();
    GameScene* root = GameScene::sharedScene();
    Session* session = Session::current();
    // Just the music comes back here; the overlay and isPaused stay as they were, so a round
    // interrupted by the background remains paused.
    if (root && session->isSoundOn) eng::Audio::get()->resumeBackgroundMusic();
}
