#pragma once
// One engine context: the director with its scheduler and dispatchers, the texture and
// sprite-frame caches, the saved store, the audio module, the notification centre, the
// search paths and the log. A backend describes what it serves (clock, renderer, audio,
// host, file layer, folders) and the context wires the services from it; destroying the
// context tears them all down in one place, in the right order.
//
// The services' `X::get()` calls reach the current context. Tools and tests that make
// none get a plain one on first use (system clock, no renderer, silence, no host).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/log.h"

namespace eng {

class AudioBackend;
class FileOps;
class Host;
class Renderer;

struct ContextDesc {
    // The wall clock in seconds, "the current time" for the engine and the game; the
    // system clock when empty.
    std::function<double()> clock;
    // Not owned, and each must outlive the context. A null renderer: frames are stepped
    // and flattened but not drawn. A null audio backend: silence. A null host: every
    // host call is skipped.
    Renderer* renderer = nullptr;
    AudioBackend* audio = nullptr;
    Host* host = nullptr;
    // The saved store's file layer; the real file system when null.
    FileOps* files = nullptr;
    // The folder that holds the art sets; relative search paths are taken under it.
    std::string resourceRoot;
    std::vector<std::string> searchPaths;
    // The folder of the saved store, opened there on first use.
    std::string dataDirectory = ".";
    // Where debug lines go; when empty, where they went in the context current at
    // creation, else standard error.
    LogSink log;
};

class Context;

// Makes a context and makes it current.
Context* createContext(const ContextDesc& desc);
// Tears the context down (the current one when null); no context is current afterwards
// if it was. Nothing else may use the context's services once this returns.
void destroyContext(Context* context = nullptr);
Context* currentContext();
void setCurrentContext(Context* context);

// What an application keeps for as long as a context lives (the game's session): the
// context owns it and, as it goes, destroys it first, while every service still answers.
class AppState {
public:
    virtual ~AppState() = default;
};
// The current context's; null when there is no context or it holds none.
AppState* appState();
// Gives the current context its application state; the one it held, if any, is destroyed.
// Null only destroys. While a state is destroyed, appState() already answers the new one.
void setAppState(std::unique_ptr<AppState> state);

// Looking ahead (pictures decoded off the main thread before they are asked for, files
// read while the boot runs) is on whenever there is a renderer. Turned off for the whole
// process, every picture is decoded when asked for, as without one: what is drawn is the
// same either way, which is what tests turn it off to show.
void setLookingAhead(bool on);
bool lookingAhead();

// Whether frame() draws the frame it made. Later: a host that runs more steps than it
// shows (a script played faster than time, screenshots at chosen moments) has the newest
// frame made ready as usual and draws it when it shows one, with Director::drawNewest().
enum class FrameDraw { Now, Later };

// The one call a host makes per display frame, with the wall time that passed since its
// previous call: runs as many fixed steps of the frame interval as that time covers
// (actions, then scheduled calls, in each), then hands the newest frame to the renderer.
// At most four steps run per call and a longer stall is dropped, not made up; the first
// frame, and the first after animation restarts, is one step whatever time is given.
// Returns the steps run.
int frame(double elapsedSeconds, FrameDraw draw = FrameDraw::Now);

}  // namespace eng
