// The headless host and audio backend count what they are asked whether or not they keep
// a record of it, so a long run can keep nothing and tests can still count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "df_headless/recording_audio.h"
#include "df_headless/scripted_host.h"

using df::headless::AudioEvent;
using df::headless::HostCall;
using df::headless::RecordingAudio;
using df::headless::ScriptedHost;

namespace {

const char* const kClass = "com/corvashel/drummelfoss/Pondhost";

// Makes three calls per turn and one more at the end, so 1000 turns give 3 * 1000 + 1 = 3001 calls
// with isInternetReachable last. The tests rely on both the total and that order.
void callEach(ScriptedHost& h, int times) {
    for (int i = 0; i < times; ++i) {
        h.callStaticVoidText(kClass, "showVServe", "showvserve");
        h.callStaticVoidText(kClass, "sendFlurryEvent", "0 to 50000");
        h.callStaticInt(kClass, "getVersion");
    }
    h.callStaticBool(kClass, "isInternetReachable");
}

TEST(ScriptedHost, CountsEveryCallAndKeepsThemOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        ScriptedHost h;
        h.keepCalls = keep;
        std::vector<std::string> heard;
        h.listener = [&](const HostCall& c) { heard.push_back(c.method); };
        callEach(h, 1000);
        // The streamed keep shows in a failure message which of the two passes broke.
        EXPECT_EQ(h.callsTo("showVServe"), 1000u) << keep;
        EXPECT_EQ(h.callsTo("sendFlurryEvent"), 1000u) << keep;
        EXPECT_EQ(h.callsTo("getVersion"), 1000u) << keep;
        EXPECT_EQ(h.callsTo("isInternetReachable"), 1u) << keep;
        EXPECT_EQ(h.callsTo("getTime"), 0u) << keep;
        EXPECT_EQ(heard.size(), 3001u) << keep;
        EXPECT_EQ(heard.back(), "isInternetReachable") << keep;
        EXPECT_EQ(h.calls.size(), keep ? 3001u : 0u);
        // front() and back() are undefined on an empty vector, so they are read only in the pass
        // that keeps calls.
        if (keep) {
            EXPECT_EQ(h.calls.front().arg, "showvserve");
            // The last call is the reachability query, whose true answer is recorded as the number
            // 1.
            EXPECT_EQ(h.calls.back().answer, 1);
        }
    }
}

// A method listed in missing gives an empty optional and leaves no trace in the counts or the
// record. keepCalls is not set here, so the test also relies on calls being kept by default.
TEST(ScriptedHost, AMissingMethodIsNeitherCalledNorCounted) {
    ScriptedHost h;
    h.missing.insert("getVersion");
    EXPECT_FALSE(h.callStaticInt(kClass, "getVersion"));
    EXPECT_TRUE(h.callStaticVoidText(kClass, "goToRate", ""));
    EXPECT_EQ(h.callsTo("getVersion"), 0u);
    EXPECT_EQ(h.callsTo("goToRate"), 1u);
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].method, "goToRate");
}

TEST(RecordingAudio, CountsEffectPlaysAndKeepsEventsOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        RecordingAudio a;
        a.keepEvents = keep;
        size_t heard = 0;
        a.listener = [&](const AudioEvent&) { ++heard; };
        // Each turn raises two events, a play and a stop, making 1000. The preload, the single
        // effect and the music below bring the total to 1003.
        for (unsigned i = 1; i <= 500; ++i) {
            a.playEffect("Sounds/MATCH 3 BUTTON.mp3", "", i, false);
            a.stopEffect(i);
        }
        // A preload is heard as an event but is not a play, so this file ends with one play, not
        // two.
        a.preloadEffect("Sounds/fireworksK4.mp3", "");
        a.playEffect("Sounds/fireworksK4.mp3", "", 501, false);
        a.playMusic("Sounds/PunjabiBeats.mp3", "", true);  // music is not an effect play
        EXPECT_EQ(a.effectPlays("Sounds/MATCH 3 BUTTON.mp3"), 500u) << keep;
        EXPECT_EQ(a.effectPlays("Sounds/fireworksK4.mp3"), 1u) << keep;
        EXPECT_EQ(a.effectPlays("Sounds/PunjabiBeats.mp3"), 0u) << keep;
        EXPECT_EQ(heard, 1003u) << keep;
        EXPECT_EQ(a.events.size(), keep ? 1003u : 0u);
        // Holds in both passes, so the music state cannot come from the kept events.
        EXPECT_TRUE(a.musicPlaying());
    }
}

}  // namespace
