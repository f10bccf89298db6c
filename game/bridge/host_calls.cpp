/*
 * Passes each call on to a static method of the host class, the text calls through one shared
 * helper. Without a host, text calls do nothing and queries return at once with their fallback.
 */
#include "bridge/host_calls.h"

#include "eng/host.h"

namespace host_calls {

namespace {
void callText(const char* method, const std::string& text) {
    if (eng::Host* h = eng::host()) h->callStaticVoidText(kHostClass, method, text);
}
}  // namespace

void showVServe(const std::string& text) { callText(kShowVServe, text); }
void goToRate(const std::string& text) { callText(kGoToRate, text); }
void fb_CheckSession(const std::string& text) { callText(kFbCheckSession, text); }
void sendFlurryEvent(const std::string& text) { callText(kSendFlurryEvent, text); }

bool isInternetReachable() {
    eng::Host* h = eng::host();
    if (!h) return false;
    // A call that yields no value also counts as unreachable.
    return h->callStaticBool(kHostClass, kIsInternetReachable).value_or(false);
}

int getVersion() {
    eng::Host* h = eng::host();
    if (!h) return 0;
    return h->callStaticInt(kHostClass, kGetVersion).value_or(0);
}

// A result of 0 may mean no answer, so callers cannot take it for a real time.
long long getTime() {
    eng::Host* h = eng::host();
    if (!h) return 0;
    return h->callStaticLong(kHostClass, kGetTime).value_or(0);
}

}  // namespace host_calls
