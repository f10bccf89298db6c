// The library's load: the JNI backend gets the VM and the game's life cycle to drive.
#include <jni.h>

#include "df_jni/engine_bridge.h"
#include "shell/entry.h"

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) { return df::jni::onLoad(vm, gameApplication()); }
