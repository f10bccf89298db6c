#include "bridge/host_calls.h"

#include "eng/host.h"

namespace host_calls {

namespace {
void callText(const char* method, const std::string& text) {
    if (eng::Host* h = eng::host()) h->callStaticVoidText(kHostClass, method, text);
}
}  // namespace

void showVServe(const std::string& text) { callText("showVServe", text); }
void goToRate(const std::string& text) { callText("goToRate", text); }
void fb_CheckSession(const std::string& text) { callText("fb_CheckSession", text); }
void sendFlurryEvent(const std::string& text) { callText("sendFlurryEvent", text); }

bool isInternetReachable() {
    eng::Host* h = eng::host();
    if (!h) return false;
    return h->callStaticBool(kHostClass, "isInternetReachable").value_or(false);
}

int getVersion() {
    eng::Host* h = eng::host();
    if (!h) return 0;
    return h->callStaticInt(kHostClass, "getVersion").value_or(0);
}

long long getTime() {
    eng::Host* h = eng::host();
    if (!h) return 0;
    return h->callStaticLong(kHostClass, "getTime").value_or(0);
}

}  // namespace host_calls
