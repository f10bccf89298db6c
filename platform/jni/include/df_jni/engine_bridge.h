#pragma once
// The engine's entry points for the Java host, static natives of
// com.tarnwick.brambletoad.EngineBridge:
//
//   nativeInit(int width, int height)         the renderer has a surface of that many pixels
//   nativeRender() -> boolean                 one display frame, through the frame callback;
//                                             false once the game has ended
//   nativeTouchesBegin(int id, float x, float y)
//   nativeTouchesMove(int[] ids, float[] xs, float[] ys)
//   nativeTouchesEnd(int id, float x, float y)
//   nativeTouchesCancel(int[] ids, float[] xs, float[] ys)
//   nativeKeyDown(int keyCode) -> boolean     4 is the back key; true when a layer took it
//   nativeOnPause(), nativeOnResume()
//
// Touches are pixels of the surface, top-left origin; arrays of unequal length are read
// up to the shortest, and a null array sends nothing. Until the first nativeInit every
// other entry point does nothing.
//
// Threads. The engine thread is the one that last called nativeInit or nativeRender (the
// host's GL thread); those two come from one thread at a time. Touches, keys, pause and
// resume may come from any thread. On the engine thread they apply at once, after what
// other threads sent before them; from any other thread they are held and applied on the
// engine thread, in the order they came, at its next nativeRender. A back key from another
// thread waits for that frame and answers what the game answered; when no frame comes
// within kBackKeyWait it answers true: the key stays the game's and still applies at the
// next frame, so the host must not act on it itself.
//
// The end. Once the game has ended (Yes on the exit confirmation) nativeRender and
// nativeKeyDown answer false, and every other entry point, those of Main included, does
// nothing: the host should close.
//
// The first nativeInit makes the engine context, from Java system properties, else
// environment variables, else defaults:
//   drummelfoss.dataDir / DF_DATA_DIR   folder of the saved store        (default ".")
//   drummelfoss.assets  / DF_ASSETS     folder holding the art sets      (default ".")
// There is no drawing context of our own: without a renderer frames are stepped and
// flattened but not drawn.
#include <jni.h>

#include <chrono>
#include <functional>

#include "eng/application.h"

namespace df::jni {

// What the library's JNI_OnLoad hands the bridge: the VM, and the application that the
// entry points drive. The application must outlive the library, the bridge's exit handler
// included, which shuts it down: never destroy it. Returns the JNI version the library
// needs.
jint onLoad(JavaVM* vm, eng::Application& app);

// The clock nativeRender paces frames by, in seconds; a monotonic clock unless replaced.
void setRenderClock(std::function<double()> clock);

// How long a back key from another thread waits for the engine thread's next frame.
inline constexpr std::chrono::milliseconds kBackKeyWait{250};

// True once the game has ended; from any thread.
bool gameEnded();

// Back keys from other threads since the library was loaded: handled by the engine
// thread, and answered true at kBackKeyWait before it got to them.
struct HeldBackKeys {
    unsigned long long handled = 0;
    unsigned long long answeredAtLimit = 0;
};
HeldBackKeys heldBackKeys();

}  // namespace df::jni
