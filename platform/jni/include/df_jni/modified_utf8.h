#pragma once
// Texts bound for NewStringUTF, which takes the VM's modified UTF-8 and has undefined
// behaviour on anything else.
#include <string>
#include <string_view>

namespace df::jni {

// Well-formed UTF-8 is kept; a character beyond the Basic Multilingual Plane becomes
// its surrogate pair (three bytes each), NUL becomes C0 80 so it survives as a C
// string, and every byte that does not start a well-formed sequence becomes U+FFFD.
std::string toModifiedUtf8(std::string_view text);

// The Java string's characters as UTF-8, for the engine: C0 80 back to NUL, surrogate
// pairs joined, an unpaired surrogate as U+FFFD.
std::string fromModifiedUtf8(std::string_view text);

}  // namespace df::jni
