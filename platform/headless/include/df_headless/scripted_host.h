#pragma once
// A host for headless runs and tests: counts every call, records them while asked to, and
// answers the three queries. Calls and the methods taken away are named as the Android
// host's methods (df_jni/host_methods.h), as the player's output and scripts name them.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "eng/backend/host.h"

namespace df::headless {

struct HostCall {
    std::string method;
    std::string arg;                  // the text passed, for calls that take one
    std::optional<long long> answer;  // for queries
};

class ScriptedHost : public eng::Host {
public:
    int version = 1;
    bool internetReachable = true;
    // getTime's answer; unset means the wall clock in seconds.
    std::optional<long long> time;
    std::function<long long()> clock;
    std::set<std::string, std::less<>> missing;  // methods the host does not have
    bool classMissing = false;                   // the host class itself is missing

    // Every call in order while keepCalls holds; a long run turns it off and reads the
    // listener instead, so its memory stays flat.
    std::vector<HostCall> calls;
    bool keepCalls = true;
    std::function<void(const HostCall&)> listener;

    // Counted whether or not the calls are kept.
    size_t callsTo(const std::string& method) const;

    bool showAd(const std::string& placement) override;
    bool logEvent(const std::string& event) override;
    bool openRating() override;
    bool share(const std::string& text) override;
    std::optional<bool> isOnline() override;
    std::optional<int> appVersion() override;
    std::optional<long long> currentTime() override;

private:
    bool has(eng::HostOp op) const;
    bool take(eng::HostOp op, const std::string& text);
    template <typename T>
    std::optional<T> answer(eng::HostOp op, T value);
    void record(HostCall c);
    std::map<std::string, size_t, std::less<>> counts_;  // one entry per method the game calls
};

}  // namespace df::headless
