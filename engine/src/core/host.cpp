/*
 * Forwards each free function to the method of the same name on the current context's host, with
 * ask() as the common path.
 */
#include "eng/host.h"

#include "core/context_impl.h"
#include "eng/backend/host.h"

namespace eng::host {

namespace {
// The operation on the current context's host; the empty answer without one.
template <typename R, typename... Params, typename... Args>
R ask(R (Host::*op)(Params...), const Args&... args) {
    Host* h = currentHost();
    // Without a host, R{} is false for the bool calls and an empty optional for the others, which
    // keeps "unknown" apart from a real false or zero.
    return h ? (h->*op)(args...) : R{};
}
}  // namespace

bool showAd(const std::string& placement) { return ask(&Host::showAd, placement); }
bool logEvent(const std::string& event) { return ask(&Host::logEvent, event); }
bool openRating() { return ask(&Host::openRating); }
bool share(const std::string& text) { return ask(&Host::share, text); }
std::optional<bool> isOnline() { return ask(&Host::isOnline); }
std::optional<int> appVersion() { return ask(&Host::appVersion); }
std::optional<long long> currentTime() { return ask(&Host::currentTime); }

}  // namespace eng::host
