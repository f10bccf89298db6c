/*
 * Steps the engine frame by frame and checks on which frames scheduled calls run. A frame is a
 * sixtieth of a second here, so intervals and delays turn into exact frame numbers. Nodes own
 * their schedules under a string key, and the tests cover timing, replacing a key, order among
 * nodes, and cancelling from inside a call. The last two follow nodes that leave the screen or are
 * paused, where calls must wait and missed frames are not made up.
 */
#include <vector>

#include "eng/node.h"
#include "engine_fixture.h"

namespace {

class SchedulerTest : public EngineTest {};

struct TimingCase {
    const char* name;
    double interval;
    // Runs after the first one, so 2 means three runs and 0 means one.
    unsigned repeat;
    // Seconds until the first run, in place of the first interval: delay 1.0 with interval 0.5
    // gives frame 60, then 60 + 30 = 90.
    double delay;
    int framesRun;
    std::vector<unsigned long long> expectedFrames;  // frame numbers of the runs, counted from the schedule
};

TEST_F(SchedulerTest, IntervalRepeatAndDelayTable) {
    const TimingCase cases[] = {
        {"every frame", 0, eng::kRepeatForever, 0, 4, {1, 2, 3, 4}},
        {"every second", 1.0, eng::kRepeatForever, 0, 180, {60, 120, 180}},
        {"repeat 2 runs three times", 0, 2, 0, 10, {1, 2, 3}},
        {"delay before first run", 0.5, 1, 1.0, 200, {60, 90}},
        {"once after a delay", 0, 0, 1.0, 120, {60}},
        {"every frame after a delay", 0, 3, 0.1, 20, {6, 7, 8, 9}},
        {"tiny interval runs each frame", 0.001, eng::kRepeatForever, 0, 3, {1, 2, 3}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Node* n = eng::Node::create();
        scene->addChild(n);
        // Frame numbers are counted from here, so a case does not depend on how many frames
        // earlier ones ran.
        const unsigned long long start = director()->frameCount();
        std::vector<unsigned long long> seen;
        n->schedule(
            "tick", [&](float) { seen.push_back(director()->frameCount() - start); }, c.interval, c.repeat, c.delay);
        frames(c.framesRun);
        EXPECT_EQ(seen, c.expectedFrames);
        // The callback refers to seen and start, so the node has to go before they leave scope.
        n->removeFromParent();
    }
}

TEST_F(SchedulerTest, ReschedulingKeepsOneScheduleWithTheNewInterval) {
    eng::Node* n = eng::Node::create();
    scene->addChild(n);
    int runs = 0;
    n->schedule(
        "tick", [&](float) { ++runs; }, 1.0);
    n->schedule(
        "tick", [&](float) { runs += 100; }, 0.5);
    frames(60);
    // Sixty frames hold two half seconds. Keeping the old interval would give 1 run, and taking
    // the second callback would give 200.
    EXPECT_EQ(runs, 2);  // the first call kept, every half second
}

TEST_F(SchedulerTest, CallsRunInTheOrderTheyWereScheduled) {
    eng::Node* a = eng::Node::create();
    eng::Node* b = eng::Node::create();
    scene->addChild(a);
    scene->addChild(b);
    std::vector<char> order;
    // b is scheduled before a although a joined the scene first, and its second key comes after
    // a's, so neither scene order nor grouping by node can give the expected result.
    b->schedule("x", [&](float) { order.push_back('b'); });
    a->schedule("x", [&](float) { order.push_back('a'); });
    b->schedule("y", [&](float) { order.push_back('c'); });
    frames(1);
    EXPECT_EQ(order, (std::vector<char>{'b', 'a', 'c'}));
}

TEST_F(SchedulerTest, UnschedulingFromInsideACallIsSafe) {
    eng::Node* n = eng::Node::create();
    scene->addChild(n);
    int a = 0, b = 0;
    n->schedule("a", [&](float) {
        ++a;
        // Removes both schedules, its own included, while the scheduler is still working through
        // this frame's calls.
        n->unscheduleAllSelectors();
    });
    n->schedule("b", [&](float) { ++b; });
    frames(3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);  // unscheduled before its turn in the same frame
}

TEST_F(SchedulerTest, CallsOfANodeOffScreenWaitUntilItIsShown) {
    // Held by a RefPtr because the node has to outlive frames in which it has no parent.
    eng::RefPtr<eng::Node> n(eng::Node::create());
    int runs = 0;
    n->schedule("tick", [&](float) { ++runs; });
    frames(5);
    EXPECT_EQ(runs, 0);
    scene->addChild(n.get());
    frames(2);
    // Two runs and not seven: the five frames spent off screen are not caught up.
    EXPECT_EQ(runs, 2);
    // Passing false keeps the schedule on the node, so it is being off screen that stops the
    // calls.
    n->removeFromParent(false);
    frames(2);
    EXPECT_EQ(runs, 2);
}

// A node's first call, scheduled after it has come and gone or been paused, waits exactly
// as long as a call scheduled before would have.
TEST_F(SchedulerTest, AFirstCallWaitsWhileItsNodeIsOffScreenOrPaused) {
    enum class Before { LeftTheScreen, PausedByTheUser, ShownAgain };
    struct Case {
        const char* name;
        Before before;
        int runsWhileWaiting;
    };
    const Case cases[] = {
        {"left the screen", Before::LeftTheScreen, 0},
        {"paused by the user", Before::PausedByTheUser, 0},
        {"shown, left and shown again", Before::ShownAgain, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::RefPtr<eng::Node> n(eng::Node::create());
        scene->addChild(n.get());
        // Lets the node spend a frame on screen before it is taken off or paused.
        frames(1);
        if (c.before == Before::PausedByTheUser) {
            n->pauseSchedulerAndActions();
        } else {
            n->removeFromParent(false);
            frames(1);
            if (c.before == Before::ShownAgain) scene->addChild(n.get());
        }
        int runs = 0;
        // This is the node's first schedule, made after the change of state, so the waiting state
        // must come from the node itself and not from an earlier call.
        n->schedule("tick", [&](float) { ++runs; });
        frames(3);
        EXPECT_EQ(runs, c.runsWhileWaiting);
        if (c.before == Before::PausedByTheUser) n->resumeSchedulerAndActions();
        if (c.before == Before::LeftTheScreen) scene->addChild(n.get());
        frames(2);
        // Exactly two more runs in each case, so time spent waiting adds none.
        EXPECT_EQ(runs, c.runsWhileWaiting + 2);
        n->removeFromParent(true);
    }
}

}  // namespace
