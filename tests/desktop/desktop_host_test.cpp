// The desktop host behind the game's host calls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/host_calls.h"
#include "df_jni/host_methods.h"
#include "df_sdl/desktop_host.h"
#include "eng/context.h"
#include "eng/log.h"
#include "host_ops.h"

namespace {

// Gives each test its own host and context, with engine log lines collected in log. The context is
// destroyed in TearDown(), while the host and the log its callback writes to still exist.
class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::ContextDesc desc;
        desc.host = &host;
        desc.log = [this](const std::string& l) { log.push_back(l); };
        context = eng::createContext(desc);
    }
    void TearDown() override { eng::destroyContext(context); }
    df::sdl::DesktopHost host;
    eng::Context* context = nullptr;
    std::vector<std::string> log;
};

TEST_F(DesktopHostTest, VersionIsTheBuildsVersionNumber) {
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(DF_TEST_PROJECT_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
    // Version 1.2.3 must read as 10203.
    EXPECT_EQ(host_calls::getVersion(), major * 10000 + minor * 100 + patch);
    EXPECT_GT(host_calls::getVersion(), 0) << "0 would read as a missing host method";
}

TEST_F(DesktopHostTest, QueriesAnswerLikeAConnectedPhone) {
    EXPECT_TRUE(host_calls::isInternetReachable());
    using namespace std::chrono;
    const long long now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // The two clocks are read at different moments, so a few seconds of slack are allowed.
    EXPECT_NEAR(double(host_calls::getTime()), double(now), 5.0);
    // A set clock replaces the system time, so the answer can be checked exactly.
    host.clock = [] { return 1234567LL; };
    EXPECT_EQ(host_calls::getTime(), 1234567);
}

TEST_F(DesktopHostTest, CallsThatOpenSomethingOnAPhoneWriteOneLineEach) {
    host_calls::goToRate();
    host_calls::fb_CheckSession("I just scored 42 points");
    host_calls::sendFlurryEvent("0 to 50000");
    host_calls::showVServe("showvserve");
    const std::vector<std::string> want = {"host: goToRate \"\"", "host: fb_CheckSession \"I just scored 42 points\"",
                                           "host: sendFlurryEvent \"0 to 50000\"", "host: showVServe \"showvserve\""};
    // The whole log is compared, so an extra, missing or reordered line fails too.
    EXPECT_EQ(log, want);
}

// A recording's host-missing line: that method alone is skipped, with no line of its own.
TEST_F(DesktopHostTest, AMethodTakenAwayIsSkippedAndTheRestAnswer) {
    for (const df::jni::HostMethod& gone : df::jni::kHostMethods) {
        SCOPED_TRACE(gone.name);
        // Assigning replaces the previous set, so exactly one method is missing in each round, and
        // each is tried against the full table.
        host.missing = {gone.name};
        for (const df::jni::HostMethod& m : df::jni::kHostMethods) {
            log.clear();
            EXPECT_EQ(callHostOp(host, m.op), m.op != gone.op) << m.name;
            // Methods that take a string and return nothing are the ones that log a line. Queries
            // answer silently, so they must leave the log empty whether present or missing.
            const bool opens = m.signature == std::string("(Ljava/lang/String;)V");
            EXPECT_EQ(log.size(), opens && m.op != gone.op ? 1u : 0u) << m.name;
        }
    }
}

}  // namespace
