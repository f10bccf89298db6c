#pragma once
// The host activity in a browser page. The share text goes with the page's address to the
// Web Share API where the browser has it, else to the clipboard; the rating call opens the
// store page the page names, in a new tab; the advertising and analytics calls become a page
// hook, a "drummelfoss:host" CustomEvent on window that an embedding page can listen to, and
// a console line. Every call raises the hook, so the embedding page sees all seven. The
// network query, which only the rating prompt asks, answers no when there is no store page
// to open (or the browser is offline); the others answer the build's version and the wall clock.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "eng/backend/host.h"

namespace df::web {

class WebHost : public eng::Host {
public:
    // The installed version as the game expects it: major * 10000 + minor * 100 + patch.
    static int buildVersion();

    // Seconds since the epoch for getTime; the browser's clock when empty.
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
    // A call that opens something: the page hook, of this kind.
    bool raise(eng::HostOp op, const std::string& text, const char* kind);
};

}  // namespace df::web
