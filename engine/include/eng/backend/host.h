#pragma once
// What a backend implements of the host application: the few services that live outside
// the game (an advertisement, analytics, the store's rating page, sharing) and three
// questions. Each backend answers them in its platform's terms. An operation the host
// cannot take returns false, or no answer, and is skipped; the game picks its fallback.
#include <optional>
#include <string>

namespace eng {

class Host {
public:
    virtual ~Host() = default;
    // `placement`: which advertisement, as the game names it.
    virtual bool showAd(const std::string& placement) = 0;
    virtual bool logEvent(const std::string& event) = 0;
    virtual bool openRating() = 0;
    virtual bool share(const std::string& text) = 0;
    virtual std::optional<bool> isOnline() = 0;
    // The installed app's version as one number.
    virtual std::optional<int> appVersion() = 0;
    // The host's clock, in its own unit.
    virtual std::optional<long long> currentTime() = 0;
};

// One value per operation, for backends that name them: to record a call, or to take an
// operation away.
enum class HostOp { ShowAd, OpenRating, Share, LogEvent, IsOnline, AppVersion, CurrentTime };
inline constexpr int kHostOpCount = 7;

}  // namespace eng
