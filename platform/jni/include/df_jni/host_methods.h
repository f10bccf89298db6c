#pragma once
// The Android host's side of the typed host, written once: the Java class the host's
// operations go to and, for each operation, its static method's name and JNI signature.
// The backends that stand in for that host (headless, desktop, browser) name the
// operations by these methods too, as the headless player's output and its scripts do.
// Header only, and without JNI, for them.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "eng/backend/host.h"

namespace df::jni {

inline constexpr const char* kHostClass = "com/corvashel/drummelfoss/Pondhost";

struct HostMethod {
    eng::HostOp op;
    const char* name;
    const char* signature;
};

// In the order of eng::HostOp. A method that takes a text gets the game's; goToRate, for
// which the game has none, gets an empty one.
inline constexpr HostMethod kHostMethods[] = {
    {eng::HostOp::ShowAd, "showVServe", "(Ljava/lang/String;)V"},
    {eng::HostOp::OpenRating, "goToRate", "(Ljava/lang/String;)V"},
    {eng::HostOp::Share, "fb_CheckSession", "(Ljava/lang/String;)V"},
    {eng::HostOp::LogEvent, "sendFlurryEvent", "(Ljava/lang/String;)V"},
    {eng::HostOp::IsOnline, "isInternetReachable", "()Z"},
    {eng::HostOp::AppVersion, "getVersion", "()I"},
    {eng::HostOp::CurrentTime, "getTime", "()J"},
};

constexpr bool inOpOrder() {
    for (size_t i = 0; i < std::size(kHostMethods); ++i)
        if (size_t(kHostMethods[i].op) != i) return false;
    return std::size(kHostMethods) == size_t(eng::kHostOpCount);
}
static_assert(inOpOrder(), "one row per host operation, in the order of eng::HostOp");

constexpr const HostMethod& hostMethod(eng::HostOp op) { return kHostMethods[size_t(op)]; }
constexpr const char* methodName(eng::HostOp op) { return hostMethod(op).name; }

// The operation behind a method's name, exactly so spelt.
constexpr std::optional<eng::HostOp> opNamed(std::string_view method) {
    for (const HostMethod& m : kHostMethods)
        if (method == m.name) return m.op;
    return std::nullopt;
}

}  // namespace df::jni
