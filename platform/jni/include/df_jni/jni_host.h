#pragma once
// The host over JNI: each operation calls its static method of the host class
// (df_jni/host_methods.h), finding the class and the method by name and signature at that
// moment and keeping nothing but the VM. A class or method that cannot be found skips the
// call; an exception the host method throws is logged and cleared, and the call then
// counts as not taken. Every local reference made here is deleted.
//
// FindClass uses the class loader of the Java method on the stack, so calls belong on
// the host's engine thread, inside one of its native calls. On a thread the VM does not
// know only classes of the system class path can be found.
#include <optional>
#include <string>

#include "eng/backend/host.h"

namespace df::jni {

class JniHost : public eng::Host {
public:
    bool showAd(const std::string& placement) override;
    bool logEvent(const std::string& event) override;
    // goToRate takes a text; it is given an empty one.
    bool openRating() override;
    bool share(const std::string& text) override;
    std::optional<bool> isOnline() override;
    std::optional<int> appVersion() override;
    std::optional<long long> currentTime() override;
};

}  // namespace df::jni
