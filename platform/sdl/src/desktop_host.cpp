/*
 * Answers host calls on the desktop by method name alone; the class name is ignored. A name listed
 * in missing fails as if the method did not exist, and so does a name not known here. For the
 * queries, a value set by a script comes before the real one.
 */
#include "df_sdl/desktop_host.h"

#include <chrono>

#include "eng/log.h"

#ifndef DF_VERSION_CODE
#error "DF_VERSION_CODE must come from the build"
#endif

namespace df::sdl {

int DesktopHost::buildVersion() { return DF_VERSION_CODE; }

bool DesktopHost::callStaticVoidText(const std::string&, const std::string& method, const std::string& text) {
    if (missing.count(method)) return false;
    if (method != "showVServe" && method != "goToRate" && method != "fb_CheckSession" && method != "sendFlurryEvent")
        return false;
    eng::log("host: %s \"%s\"", method.c_str(), text.c_str());
    return true;
}

std::optional<bool> DesktopHost::callStaticBool(const std::string&, const std::string& method) {
    if (missing.count(method)) return std::nullopt;
    // No network test is made: unless a script says otherwise, the answer is true.
    if (method == "isInternetReachable") return internetReachable.value_or(true);
    return std::nullopt;
}

std::optional<int> DesktopHost::callStaticInt(const std::string&, const std::string& method) {
    if (missing.count(method)) return std::nullopt;
    if (method == "getVersion") return version.value_or(buildVersion());
    return std::nullopt;
}

std::optional<long long> DesktopHost::callStaticLong(const std::string&, const std::string& method) {
    if (method != "getTime" || missing.count(method)) return std::nullopt;
    // A fixed time wins over the clock function, and that wins over the system clock.
    if (time) return *time;
    if (clock) return clock();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace df::sdl
