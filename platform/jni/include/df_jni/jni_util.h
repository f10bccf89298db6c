#pragma once
// Small JNI helpers shared by the host calls and the entry points.
#include <jni.h>

#include <string>

namespace df::jni {

// Clears a pending exception; true when there was one.
bool clearException(JNIEnv* env);

// Clears a pending exception and logs it with `what` (the call that raised it).
void logAndClearException(JNIEnv* env, const std::string& what);

// A Java string as engine UTF-8; null (or a string the VM cannot hand over) is empty.
std::string toStdString(JNIEnv* env, jstring s);

}  // namespace df::jni
