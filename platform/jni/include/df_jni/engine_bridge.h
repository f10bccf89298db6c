#pragma once
// The engine's entry points for the Java host, static natives of
// com.tarnwick.brambletoad.EngineBridge:
//
//   nativeInit(int width, int height)         the renderer has a surface of that many pixels
//   nativeRender()                            one display frame, through the frame callback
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
// The first nativeInit makes the engine context, from Java system properties, else
// environment variables, else defaults:
//   drummelfoss.dataDir / DF_DATA_DIR   folder of the saved store        (default ".")
//   drummelfoss.assets  / DF_ASSETS     folder holding the art sets      (default ".")
// There is no drawing context of our own: without a renderer frames are stepped and
// flattened but not drawn.
#include <jni.h>

#include <functional>

#include "eng/app_lifecycle.h"

namespace df::jni {

// What the library's JNI_OnLoad hands the bridge: the VM, and the application that the
// entry points drive. Returns the JNI version the library needs.
jint onLoad(JavaVM* vm, const eng::AppLifecycle& app);

// The clock nativeRender paces frames by, in seconds; a monotonic clock unless replaced.
void setRenderClock(std::function<double()> clock);

}  // namespace df::jni
