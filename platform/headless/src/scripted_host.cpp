/*
 * Answers the game's host calls from its public fields and records them. Calls to a missing
 * method, or to any method when the class is missing, fail before record() and are neither counted
 * nor kept. The class name passed in is recorded but not checked.
 */
#include "df_headless/scripted_host.h"

#include <utility>

namespace df::headless {

void ScriptedHost::record(HostCall c) {
    // While the listener runs, callsTo() does not yet include this call. The move must stay last,
    // since it may empty c.
    if (listener) listener(c);
    ++counts_[c.method];
    if (keepCalls) calls.push_back(std::move(c));
}

size_t ScriptedHost::callsTo(const std::string& method) const {
    const auto it = counts_.find(method);
    return it == counts_.end() ? 0 : it->second;
}

bool ScriptedHost::callStaticVoidText(const std::string& cls, const std::string& method, const std::string& text) {
    if (!has(method)) return false;
    record({cls, method, text, std::nullopt});
    return true;
}

std::optional<bool> ScriptedHost::callStaticBool(const std::string& cls, const std::string& method) {
    if (!has(method)) return std::nullopt;
    // Any other method answers false, unlike a missing one, which gives no value.
    const bool answer = method == "isInternetReachable" ? internetReachable : false;
    record({cls, method, {}, answer ? 1 : 0});
    return answer;
}

std::optional<int> ScriptedHost::callStaticInt(const std::string& cls, const std::string& method) {
    if (!has(method)) return std::nullopt;
    const int answer = method == "getVersion" ? version : 0;
    record({cls, method, {}, answer});
    return answer;
}

std::optional<long long> ScriptedHost::callStaticLong(const std::string& cls, const std::string& method) {
    if (!has(method)) return std::nullopt;
    long long answer = 0;
    // A set time wins, even 0; next comes the clock, and 0 without one.
    if (method == "getTime") answer = time ? *time : (clock ? clock() : 0);
    record({cls, method, {}, answer});
    return answer;
}

}  // namespace df::headless
