#pragma once
// What a backend calls on the application it runs, besides input and the frame callback.
// The app layer fills one with its own functions; backends know nothing else of it.
namespace eng {

struct AppLifecycle {
    // The host's renderer has a drawing surface of this many pixels. The first time the
    // application launches; later the drawing context was re-created.
    void (*surfaceCreated)(int widthPixels, int heightPixels) = nullptr;
    void (*enterBackground)() = nullptr;
    void (*enterForeground)() = nullptr;
    // The application object goes, before the engine context does.
    void (*shutdown)() = nullptr;
    bool (*started)() = nullptr;
};

}  // namespace eng
