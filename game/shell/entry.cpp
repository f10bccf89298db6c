/*
 * Passes the host's surface, background, foreground and shutdown events to the application object
 * owned by the current context's session. app() gives null before the first surface and after
 * shutdown, and background and foreground calls then do nothing.
 */
#include "shell/entry.h"

#include <memory>

#include "eng/director.h"
#include "eng/file_utils.h"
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
        // The session is opened first because the launch builds the root layer, which reaches it
        // through Session::current(); the frame size is set earlier still, since the launch
        // chooses the art by it.
        session.app = std::make_unique<AppDelegate>();
    }
    app()->surfaceCreated(width, height);
}

void shellLookAhead(int width, int height) {
    eng::Director* d = eng::Director::get();
    // Once a view or an application exists this does nothing, so a running game keeps its frame
    // size and art.
    if (d->hasView() || app() || width <= 0 || height <= 0) return;
    // As the launch will set them; it sets them again.
    d->setFrameSize(float(width), float(height));
    const ArtSet set = chooseArtSet(float(width));
    d->setContentScaleFactor(set.contentScale);
    eng::FileUtils::get()->setSearchPaths({set.resource->directory});
    prepareFirstFramePictures();
}

void shellEnterBackground() {
    if (app()) app()->enterBackground();
}

void shellEnterForeground() {
    if (app()) app()->enterForeground();
}

// Without a session this does nothing, so it may be called twice.
void shellShutdown() { Session::close(); }

bool shellStarted() { return app() != nullptr; }

namespace {
class GameApplication final : public eng::Application {
public:
    void surfaceCreated(int widthPixels, int heightPixels) override { shellSurfaceCreated(widthPixels, heightPixels); }
    void enterBackground() override { shellEnterBackground(); }
    void enterForeground() override { shellEnterForeground(); }
    void shutdown() override { shellShutdown(); }
};
}  // namespace

eng::Application& gameApplication() {
    // Never destroyed: a backend's exit handler may still shut the game down after statics go.
    static auto* application = new GameApplication();
    return *application;
}
