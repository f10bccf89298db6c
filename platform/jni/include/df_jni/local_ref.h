#pragma once
// Owns one JNI local reference. Host calls run inside long native frames (a whole
// frame of the game, or an attached thread that never returns to Java), where
// references that are not deleted pile up until the VM's table overflows.
#include <jni.h>

namespace df::jni {

template <typename T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

}  // namespace df::jni
