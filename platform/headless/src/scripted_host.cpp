/*
 * Stands in for the Android host by noting calls instead of acting on them. Calls that carry a
 * text go through take and queries through answer; both ask has first, so a call to a missing
 * method returns false or nullopt and leaves no count, record or listener call. The rest reach
 * record under the Android method's name, which is also the key callsTo looks up.
 */
#include "df_headless/scripted_host.h"

#include <string_view>
#include <utility>

#include "df_jni/host_methods.h"

namespace df::headless {

using eng::HostOp;

void ScriptedHost::record(HostCall c) {
    // The listener runs before the count goes up, so callsTo inside it leaves this call out.
    if (listener) listener(c);
    ++counts_[c.method];
    if (keepCalls) calls.push_back(std::move(c));
}

size_t ScriptedHost::callsTo(const std::string& method) const {
    const auto it = counts_.find(method);
    return it == counts_.end() ? 0 : it->second;
}

bool ScriptedHost::has(HostOp op) const {
    return !classMissing && !missing.count(std::string_view(df::jni::methodName(op)));
}

bool ScriptedHost::take(HostOp op, const std::string& text) {
    if (!has(op)) return false;
    record({df::jni::methodName(op), text, std::nullopt});
    return true;
}

template <typename T>
std::optional<T> ScriptedHost::answer(HostOp op, T value) {
    if (!has(op)) return std::nullopt;
    record({df::jni::methodName(op), {}, static_cast<long long>(value)});
    return value;
}

bool ScriptedHost::showAd(const std::string& placement) { return take(HostOp::ShowAd, placement); }
bool ScriptedHost::logEvent(const std::string& event) { return take(HostOp::LogEvent, event); }
// As the Android host's method receives it: an empty text.
bool ScriptedHost::openRating() { return take(HostOp::OpenRating, ""); }
bool ScriptedHost::share(const std::string& text) { return take(HostOp::Share, text); }

std::optional<bool> ScriptedHost::isOnline() { return answer(HostOp::IsOnline, internetReachable); }
std::optional<int> ScriptedHost::appVersion() { return answer(HostOp::AppVersion, version); }

std::optional<long long> ScriptedHost::currentTime() {
    // The argument is evaluated before answer asks has, so with no fixed time clock runs even when
    // getTime is missing.
    return answer(HostOp::CurrentTime, time ? *time : (clock ? clock() : 0));
}

}  // namespace df::headless
