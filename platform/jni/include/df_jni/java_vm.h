#pragma once
// The Java VM the library was loaded into: the one thing kept between host calls.
#include <jni.h>

namespace df::jni {

void setJavaVM(JavaVM* vm);
JavaVM* javaVM();

// The calling thread's environment, or null without a VM. A thread the VM does not know
// is attached on first use and detached when it ends.
JNIEnv* currentEnv();

}  // namespace df::jni
