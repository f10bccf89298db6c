/*
 * Passes each call straight to the engine's typed host; the queries replace an absent answer with
 * false or 0, which a caller cannot tell from a real one.
 */
#include "bridge/host_calls.h"

#include "eng/host.h"

namespace host_calls {

void showVServe(const std::string& text) { eng::host::showAd(text); }
void goToRate() { eng::host::openRating(); }
void fb_CheckSession(const std::string& text) { eng::host::share(text); }
void sendFlurryEvent(const std::string& text) { eng::host::logEvent(text); }
bool isInternetReachable() { return eng::host::isOnline().value_or(false); }
int getVersion() { return eng::host::appVersion().value_or(0); }
long long getTime() { return eng::host::currentTime().value_or(0); }

}  // namespace host_calls
