#pragma once
// The host application's services, for the game: an advertisement, an analytics event,
// the store's rating page, sharing a text, and three questions. Each goes to the current
// context's host (eng/backend/host.h); without one, or when the host lacks that
// operation, the call is skipped: false, or no answer, and the caller picks its fallback.
#include <optional>
#include <string>

namespace eng::host {

bool showAd(const std::string& placement);
bool logEvent(const std::string& event);
bool openRating();
bool share(const std::string& text);
std::optional<bool> isOnline();
std::optional<int> appVersion();
std::optional<long long> currentTime();

}  // namespace eng::host
