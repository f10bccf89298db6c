#pragma once
// The host activity on the desktop: the three queries get real answers and the four
// calls that would open something on a phone each write one line to the log.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "eng/backend/host.h"

namespace df::sdl {

class DesktopHost : public eng::Host {
public:
    // The installed version as the game expects it: major * 10000 + minor * 100 + patch.
    static int buildVersion();

    // Seconds since the epoch; replaceable so tests and replays can fix it.
    std::function<long long()> clock;
    // Answers a script gives in place of the real ones, and methods it takes away (by the
    // Android host's names, df_jni/host_methods.h).
    std::optional<int> version;
    std::optional<bool> internetReachable;
    std::optional<long long> time;
    std::set<std::string, std::less<>> missing;

    bool showAd(const std::string& placement) override;
    bool logEvent(const std::string& event) override;
    bool openRating() override;
    bool share(const std::string& text) override;
    std::optional<bool> isOnline() override;
    std::optional<int> appVersion() override;
    std::optional<long long> currentTime() override;

private:
    bool lacks(eng::HostOp op) const;
    bool logCall(eng::HostOp op, const std::string& text) const;
};

}  // namespace df::sdl
