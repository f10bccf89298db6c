#pragma once
// The application a backend runs: what the backend calls on it besides input and the frame
// call. The game implements it; backends know nothing else of the game.
namespace eng {

class Application {
public:
    virtual ~Application() = default;
    // The host's renderer has a drawing surface of this many pixels. The first time the
    // application launches; later the drawing context was re-created.
    virtual void surfaceCreated(int widthPixels, int heightPixels) = 0;
    // The app leaves the screen (and may never come back), or returns to it.
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    // The application goes, before the engine context does; surfaceCreated launches it again.
    virtual void shutdown() = 0;
    // Launched and not shut down since.
    virtual bool started() const = 0;
};

}  // namespace eng
