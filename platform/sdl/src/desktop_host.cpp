/*
 * Answers the game's host calls on a desktop by logging the four actions and giving the three
 * queries a preset value or a default. All seven check `missing` first, so any of them can be made
 * to look absent.
 */
#include "df_sdl/desktop_host.h"

#include <chrono>
#include <string_view>

#include "df_jni/host_methods.h"
#include "eng/log.h"

#ifndef DF_VERSION_CODE
#error "DF_VERSION_CODE must come from the build"
#endif

namespace df::sdl {

using eng::HostOp;

int DesktopHost::buildVersion() { return DF_VERSION_CODE; }

bool DesktopHost::lacks(HostOp op) const { return missing.count(std::string_view(df::jni::methodName(op))) != 0; }

bool DesktopHost::logCall(HostOp op, const std::string& text) const {
    // A method taken away leaves no log line, and the four callers below pass this false on.
    if (lacks(op)) return false;
    eng::log("host: %s \"%s\"", df::jni::methodName(op), text.c_str());
    return true;
}

bool DesktopHost::showAd(const std::string& placement) { return logCall(HostOp::ShowAd, placement); }
bool DesktopHost::logEvent(const std::string& event) { return logCall(HostOp::LogEvent, event); }
bool DesktopHost::openRating() { return logCall(HostOp::OpenRating, ""); }
bool DesktopHost::share(const std::string& text) { return logCall(HostOp::Share, text); }

std::optional<bool> DesktopHost::isOnline() {
    // Empty says the method is absent, unlike false, which says offline.
    if (lacks(HostOp::IsOnline)) return std::nullopt;
    return internetReachable.value_or(true);
}

std::optional<int> DesktopHost::appVersion() {
    if (lacks(HostOp::AppVersion)) return std::nullopt;
    return version.value_or(buildVersion());
}

std::optional<long long> DesktopHost::currentTime() {
    if (lacks(HostOp::CurrentTime)) return std::nullopt;
    // A preset time wins over `clock`: with 0 here and a clock at 200, the answer is 0, since
    // presence is tested, not value.
    if (time) return *time;
    if (clock) return clock();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace df::sdl
