#pragma once
// One call of a host operation by its value, with the game's texts: whether the host took
// it (a query: answered). For tests that walk every operation.
#include "eng/backend/host.h"

inline bool callHostOp(eng::Host& host, eng::HostOp op) {
    using eng::HostOp;
    switch (op) {
        case HostOp::ShowAd: return host.showAd("showvserve");
        case HostOp::OpenRating: return host.openRating();
        case HostOp::Share: return host.share("I just scored 42 points");
        case HostOp::LogEvent: return host.logEvent("0 to 50000");
        case HostOp::IsOnline: return host.isOnline().has_value();
        case HostOp::AppVersion: return host.appVersion().has_value();
        case HostOp::CurrentTime: return host.currentTime().has_value();
    }
    return false;
}
