#pragma once
// Host calls over JNI: each call finds the class and the static method by name and
// signature at that moment and keeps nothing but the VM. A class or method that cannot
// be found skips the call; an exception the host method throws is logged and cleared,
// and the call then counts as not taken. Every local reference made here is deleted.
//
// FindClass uses the class loader of the Java method on the stack, so calls belong on
// the host's engine thread, inside one of its native calls. On a thread the VM does not
// know only classes of the system class path can be found.
#include <optional>
#include <string>

#include "eng/host.h"

namespace df::jni {

class JniHost : public eng::Host {
public:
    bool callStaticVoidText(const std::string& cls, const std::string& method, const std::string& text) override;
    std::optional<bool> callStaticBool(const std::string& cls, const std::string& method) override;
    std::optional<int> callStaticInt(const std::string& cls, const std::string& method) override;
    std::optional<long long> callStaticLong(const std::string& cls, const std::string& method) override;
};

}  // namespace df::jni
