#include "df_web/web_host.h"

#include <cmath>

#include "eng/log.h"

#ifndef DF_VERSION_CODE
#error "DF_VERSION_CODE must come from the build"
#endif

extern "C" {
// In js/library_df_web.js.
void df_web_host_call(const char* method, const char* text, const char* kind);
int df_web_store_reachable();
double df_web_now_ms();
}

namespace df::web {

namespace {

// What each text call is on the web; anything else the host does not offer.
const char* kindOf(const std::string& method) {
    if (method == "showVServe") return "ad";
    if (method == "sendFlurryEvent") return "analytics";
    if (method == "goToRate") return "rate";
    if (method == "fb_CheckSession") return "share";
    return nullptr;
}

void hook(const std::string& method, const std::string& text, const char* kind) {
    df_web_host_call(method.c_str(), text.c_str(), kind);
}

}  // namespace

int WebHost::buildVersion() { return DF_VERSION_CODE; }

bool WebHost::callStaticVoidText(const std::string&, const std::string& method, const std::string& text) {
    if (missing.count(method)) return false;
    const char* kind = kindOf(method);
    if (!kind) return false;
    hook(method, text, kind);
    return true;
}

std::optional<bool> WebHost::callStaticBool(const std::string&, const std::string& method) {
    if (missing.count(method) || method != "isInternetReachable") return std::nullopt;
    const bool answer = internetReachable.value_or(df_web_store_reachable() != 0);
    hook(method, answer ? "1" : "0", "query");
    return answer;
}

std::optional<int> WebHost::callStaticInt(const std::string&, const std::string& method) {
    if (missing.count(method) || method != "getVersion") return std::nullopt;
    const int answer = version.value_or(buildVersion());
    hook(method, std::to_string(answer), "query");
    return answer;
}

std::optional<long long> WebHost::callStaticLong(const std::string&, const std::string& method) {
    if (missing.count(method) || method != "getTime") return std::nullopt;
    long long answer = 0;
    if (time)
        answer = *time;
    else if (clock)
        answer = clock();
    else
        answer = static_cast<long long>(std::floor(df_web_now_ms() / 1000.0));
    hook(method, std::to_string(answer), "query");
    return answer;
}

}  // namespace df::web
