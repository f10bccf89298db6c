#pragma once
// Calls into the host activity, by the design's names, through the engine's typed host. A
// method the host lacks is skipped silently; the three queries then give their fallback
// answers.
#include <string>

namespace host_calls {

void showVServe(const std::string& text);
void goToRate();
void fb_CheckSession(const std::string& text);
void sendFlurryEvent(const std::string& text);
bool isInternetReachable();  // false when missing
int getVersion();            // 0 when missing
long long getTime();         // 0 when missing

}  // namespace host_calls
