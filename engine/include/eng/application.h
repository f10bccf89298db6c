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
    // The app leaves the screen (perhaps for good), or comes back to it.
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    // The backend is done with the application, before the engine context goes: what
    // needs the context is let go (by default nothing). A later surfaceCreated launches it
    // again.
    virtual void shutdown() {}
};

}  // namespace eng
