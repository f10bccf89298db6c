/*
 * Answers the game's host calls in a browser and reports each one to a page hook with the method's
 * name, a text and a kind. A method named in missing is skipped without reaching the hook, and the
 * caller gets false or an empty optional. Queries work out their answer first and pass it to the
 * hook as text, so the page observes the answer and does not supply it there.
 */
#include "df_web/web_host.h"

#include <cmath>
#include <string_view>

#include "df_jni/host_methods.h"
#include "eng/log.h"

#ifndef DF_VERSION_CODE
#error "DF_VERSION_CODE must come from the build"
#endif

extern "C" {
// In js/library_df_web.js.
void df_web_host_call(const char* method, const char* text, const char* kind);
int df_web_store_reachable();
double df_web_now_ms();
}

namespace df::web {

namespace {

using eng::HostOp;

// The page hook names the call by the Android host's method.
void hook(HostOp op, const std::string& text, const char* kind) {
    df_web_host_call(df::jni::methodName(op), text.c_str(), kind);
}

}  // namespace

int WebHost::buildVersion() { return DF_VERSION_CODE; }

bool WebHost::lacks(HostOp op) const { return missing.count(std::string_view(df::jni::methodName(op))) != 0; }

// True means the hook was called, not that the page acted on it.
bool WebHost::raise(HostOp op, const std::string& text, const char* kind) {
    if (lacks(op)) return false;
    hook(op, text, kind);
    return true;
}

bool WebHost::showAd(const std::string& placement) { return raise(HostOp::ShowAd, placement, "ad"); }
bool WebHost::logEvent(const std::string& event) { return raise(HostOp::LogEvent, event, "analytics"); }
bool WebHost::openRating() { return raise(HostOp::OpenRating, "", "rate"); }
bool WebHost::share(const std::string& text) { return raise(HostOp::Share, text, "share"); }

std::optional<bool> WebHost::isOnline() {
    if (lacks(HostOp::IsOnline)) return std::nullopt;
    // An override wins, though the page is still asked, because value_or() evaluates its argument
    // either way.
    const bool answer = internetReachable.value_or(df_web_store_reachable() != 0);
    hook(HostOp::IsOnline, answer ? "1" : "0", "query");
    return answer;
}

std::optional<int> WebHost::appVersion() {
    if (lacks(HostOp::AppVersion)) return std::nullopt;
    const int answer = version.value_or(buildVersion());
    hook(HostOp::AppVersion, std::to_string(answer), "query");
    return answer;
}

std::optional<long long> WebHost::currentTime() {
    if (lacks(HostOp::CurrentTime)) return std::nullopt;
    long long answer = 0;
    // A set time wins over clock, and clock over the page's own time, where 1999 ms gives 1.
    if (time)
        answer = *time;
    else if (clock)
        answer = clock();
    else
        answer = static_cast<long long>(std::floor(df_web_now_ms() / 1000.0));
    hook(HostOp::CurrentTime, std::to_string(answer), "query");
    return answer;
}

}  // namespace df::web
