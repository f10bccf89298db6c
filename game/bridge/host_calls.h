#pragma once
// Calls into the host activity: static methods of one host class, looked up by name and
// signature at each call. A method the host lacks is skipped silently; the three queries
// then give their fallback answers.
#include <string>

namespace host_calls {

inline constexpr const char* kHostClass = "com/corvashel/drummelfoss/Pondhost";

// The host's methods, each name written once.
inline constexpr const char* kShowVServe = "showVServe";
inline constexpr const char* kGoToRate = "goToRate";
inline constexpr const char* kFbCheckSession = "fb_CheckSession";
inline constexpr const char* kSendFlurryEvent = "sendFlurryEvent";
inline constexpr const char* kIsInternetReachable = "isInternetReachable";
inline constexpr const char* kGetVersion = "getVersion";
inline constexpr const char* kGetTime = "getTime";
inline constexpr const char* kMethods[] = {kShowVServe,          kGoToRate,   kFbCheckSession, kSendFlurryEvent,
                                           kIsInternetReachable, kGetVersion, kGetTime};

void showVServe(const std::string& text);
void goToRate(const std::string& text);
void fb_CheckSession(const std::string& text);
void sendFlurryEvent(const std::string& text);
bool isInternetReachable();  // false when missing
int getVersion();            // 0 when missing
long long getTime();         // 0 when missing

}  // namespace host_calls
