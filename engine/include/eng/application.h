#pragma once
// The application object the host drives: launch, background and foreground.
namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    static Application* get();

    // Called once when the engine's loop starts; returns whether launching succeeded.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Starts the application: launching finishes inside this call.
    bool run();
};

}  // namespace eng
