#include "shell/entry.h"

#include <memory>

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/notification_center.h"
#include "eng/texture.h"
#include "session/session.h"
#include "shell/app_delegate.h"
#include "ui/pictures_ahead.h"

namespace {
eng::Application* app() {
    Session* s = Session::current();
    return s ? s->app.get() : nullptr;
}
}  // namespace

void shellSurfaceCreated(int width, int height) {
    eng::Director* d = eng::Director::get();
    if (!d->hasView() || !app()) {
        d->setFrameSize(float(width), float(height));
        Session& session = Session::open();
        session.app = std::make_unique<AppDelegate>();
        session.app->run();
        return;
    }
    eng::TextureCache::get()->reloadAllTextures();
    eng::NotificationCenter::get()->post("event_come_to_foreground");
}

void shellLookAhead(int width, int height) {
    eng::Director* d = eng::Director::get();
    if (d->hasView() || app() || width <= 0 || height <= 0) return;
    // As the launch will set them; it sets them again.
    d->setFrameSize(float(width), float(height));
    const ArtSet set = chooseArtSet(float(width));
    d->setContentScaleFactor(set.contentScale);
    eng::FileUtils::get()->setSearchPaths({set.resource->directory});
    prepareFirstFramePictures();
}

void shellEnterBackground() {
    if (app()) app()->applicationDidEnterBackground();
}

void shellEnterForeground() {
    if (app()) app()->applicationWillEnterForeground();
}

void shellShutdown() { Session::close(); }

bool shellStarted() { return app() != nullptr; }

const eng::AppLifecycle& gameLifecycle() {
    static const eng::AppLifecycle lifecycle{shellSurfaceCreated, shellEnterBackground, shellEnterForeground,
                                             shellShutdown, shellStarted};
    return lifecycle;
}
