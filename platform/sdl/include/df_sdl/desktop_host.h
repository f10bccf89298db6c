#pragma once
// The host activity on the desktop: the three queries get real answers and the four
// calls that would open something on a phone each write one line to the log.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "eng/host.h"

namespace df::sdl {

class DesktopHost : public eng::Host {
public:
    // The installed version as the game expects it: major * 10000 + minor * 100 + patch.
    static int buildVersion();

    // Seconds since the epoch; replaceable so tests and replays can fix it.
    std::function<long long()> clock;
    // Answers a script gives in place of the real ones, and methods it takes away.
    std::optional<int> version;
    std::optional<bool> internetReachable;
    std::optional<long long> time;
    std::set<std::string> missing;

    bool callStaticVoidText(const std::string& cls, const std::string& method, const std::string& text) override;
    std::optional<bool> callStaticBool(const std::string& cls, const std::string& method) override;
    std::optional<int> callStaticInt(const std::string& cls, const std::string& method) override;
    std::optional<long long> callStaticLong(const std::string& cls, const std::string& method) override;
};

}  // namespace df::sdl
