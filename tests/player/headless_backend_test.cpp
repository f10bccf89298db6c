// The headless host and audio backend count what they are asked whether or not they keep
// a record of it, so a long run can keep nothing and tests can still count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "df_headless/recording_audio.h"
#include "df_headless/scripted_host.h"
#include "df_jni/host_methods.h"
#include "host_ops.h"

using df::headless::AudioEvent;
using df::headless::HostCall;
using df::headless::RecordingAudio;
using df::headless::ScriptedHost;

namespace {

// Drives the scripted host and the recording audio backend with known numbers of calls and
// compares three views of them: per-name counters, the listener, and the stored list. The counters
// and the listener must agree with the calls made whatever the keep flag says; the list fills only
// when the flag is on. This helper makes three calls a round and one at the end, so 1000 rounds
// give 3 * 1000 + 1 = 3001. Each case starts from a fresh object, so no count carries over.
void callEach(ScriptedHost& h, int times) {
    for (int i = 0; i < times; ++i) {
        h.showAd("showvserve");
        h.logEvent("0 to 50000");
        h.appVersion();
    }
    h.isOnline();
}

TEST(ScriptedHost, CountsEveryCallAndKeepsThemOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        ScriptedHost h;
        h.keepCalls = keep;
        std::vector<std::string> heard;
        h.listener = [&](const HostCall& c) { heard.push_back(c.method); };
        callEach(h, 1000);
        // Counts are looked up by the Android method's name, not by the C++ operation's: showAd
        // counts as showVServe and logEvent as sendFlurryEvent.
        EXPECT_EQ(h.callsTo("showVServe"), 1000u) << keep;
        EXPECT_EQ(h.callsTo("sendFlurryEvent"), 1000u) << keep;
        EXPECT_EQ(h.callsTo("getVersion"), 1000u) << keep;
        EXPECT_EQ(h.callsTo("isInternetReachable"), 1u) << keep;
        EXPECT_EQ(h.callsTo("getTime"), 0u) << keep;
        EXPECT_EQ(heard.size(), 3001u) << keep;
        EXPECT_EQ(heard.back(), "isInternetReachable") << keep;
        EXPECT_EQ(h.calls.size(), keep ? 3001u : 0u);
        if (keep) {
            EXPECT_EQ(h.calls.front().arg, "showvserve");
            // The last call is isOnline, whose true answer is recorded as the number 1.
            EXPECT_EQ(h.calls.back().answer, 1);
        }
    }
}

// Each operation is recorded under the Android host's method; one taken away is neither
// called nor counted, and the others still are.
TEST(ScriptedHost, AMissingMethodIsNeitherCalledNorCounted) {
    for (const df::jni::HostMethod& gone : df::jni::kHostMethods) {
        SCOPED_TRACE(gone.name);
        ScriptedHost h;
        h.missing.insert(gone.name);
        // Every operation is tried against each missing name, the missing one included, so the
        // test also shows that taking one away leaves its neighbours working. callHostOp must
        // return false just for the missing one.
        for (const df::jni::HostMethod& m : df::jni::kHostMethods) {
            EXPECT_EQ(callHostOp(h, m.op), m.op != gone.op) << m.name;
            EXPECT_EQ(h.callsTo(m.name), m.op != gone.op ? 1u : 0u) << m.name;
        }
        ASSERT_EQ(h.calls.size(), std::size(df::jni::kHostMethods) - 1);
        for (const HostCall& c : h.calls) EXPECT_NE(c.method, gone.name);
    }
}

TEST(ScriptedHost, TheRatingPageGetsAnEmptyTextAndQueriesTheirAnswers) {
    ScriptedHost h;
    h.version = 7;
    h.internetReachable = false;
    h.clock = [] { return 1700000123LL; };
    h.openRating();
    EXPECT_EQ(h.appVersion(), 7);
    EXPECT_EQ(h.isOnline(), false);
    EXPECT_EQ(h.currentTime(), 1700000123);
    // A time set by hand wins over the clock function: the same query gave 1700000123 before this
    // line and must give 5 after it.
    h.time = 5;
    EXPECT_EQ(h.currentTime(), 5);
    ASSERT_EQ(h.calls.size(), 5u);
    EXPECT_EQ(h.calls[0].method, "goToRate");
    EXPECT_EQ(h.calls[0].arg, "");
    EXPECT_FALSE(h.calls[0].answer);
    const std::vector<long long> answers = {7, 0, 1700000123, 5};
    // Shifted by one because calls[0] is the rating page, which has no answer. The unreachable
    // network shows up as 0.
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(h.calls[i + 1].answer, answers[i]) << i;
}

TEST(RecordingAudio, CountsEffectPlaysAndKeepsEventsOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        RecordingAudio a;
        a.keepEvents = keep;
        size_t heard = 0;
        a.listener = [&](const AudioEvent&) { ++heard; };
        for (unsigned i = 1; i <= 500; ++i) {
            a.playEffect("Sounds/MATCH 3 BUTTON.mp3", "", i, false);
            a.stopEffect(i);
        }
        // Preloading reaches the listener and the event list but is not a play, so this file's
        // count stays at 1 after the play below.
        a.preloadEffect("Sounds/fireworksK4.mp3", "");
        a.playEffect("Sounds/fireworksK4.mp3", "", 501, false);
        a.playMusic("Sounds/PunjabiBeats.mp3", "", true);  // music is not an effect play
        EXPECT_EQ(a.effectPlays("Sounds/MATCH 3 BUTTON.mp3"), 500u) << keep;
        EXPECT_EQ(a.effectPlays("Sounds/fireworksK4.mp3"), 1u) << keep;
        EXPECT_EQ(a.effectPlays("Sounds/PunjabiBeats.mp3"), 0u) << keep;
        // 500 rounds of a play and a stop make 1000, and the preload, the single play and the
        // music add three.
        EXPECT_EQ(heard, 1003u) << keep;
        EXPECT_EQ(a.events.size(), keep ? 1003u : 0u);
        EXPECT_TRUE(a.musicPlaying());
    }
}

}  // namespace
