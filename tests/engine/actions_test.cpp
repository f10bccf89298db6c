/*
 * Runs eng actions on bare nodes and checks how many frames they take and what they leave behind.
 * The fixture's frames() advances the director at 60 steps a second, so an action of 0.5 s is
 * expected to finish in 30. Tests get a node already in the scene from node(), start an action on
 * it, step, and then read the node's state or what the callbacks recorded. Being in the scene
 * matters: the last test shows that the actions of a node outside it do not advance.
 */
#include <functional>
#include <vector>

#include "eng/actions.h"
#include "eng/node.h"
#include "engine_fixture.h"

namespace {

class ActionsTest : public EngineTest {
protected:
    // The node goes into the scene at once so that its actions run. Tests that remove it do not
    // touch the pointer afterwards.
    eng::Node* node() {
        eng::Node* n = eng::Node::create();
        scene->addChild(n);
        return n;
    }
    // Steps until the node has no action left; returns the frames it took.
    int framesUntilDone(eng::Node* n, int limit = 10000) {
        // The limit turns an action that never ends into a wrong frame count instead of a hanging
        // test.
        int f = 0;
        while (n->getNumberOfRunningActions() > 0 && f < limit) {
            frames(1);
            ++f;
        }
        return f;
    }
};

// One row of the table below. The action is built by a function, so it comes into being only when
// its row runs, just before it is given to a node.
struct EndStateCase {
    const char* name;
    std::function<eng::Action*()> make;
    int frames;  // steps until finished
    // Called after the last step, while the node is still in the scene.
    std::function<void(eng::Node*)> check;
};

// The expected frames are seconds times 60: a fade of 0.7 s takes 42, a blink of 1.0 s takes 60.
// An instant action has no duration but still needs one step to be run and dropped.
TEST_F(ActionsTest, TimingAndEndStateOfEveryAction) {
    const EndStateCase cases[] = {
        {"move to",
         [] {
             return eng::MoveTo::create(0.5, {100, 50});
         },
         30, [](eng::Node* n) { EXPECT_EQ(n->getPosition(), eng::Vec2(100, 50)); }},
        {"move by",
         [] {
             return eng::MoveBy::create(0.25, {-10, 480});
         },
         15, [](eng::Node* n) { EXPECT_EQ(n->getPosition(), eng::Vec2(-10, 480)); }},
        {"fade in from anything", [] { return eng::FadeIn::create(0.2); }, 12,
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"fade out", [] { return eng::FadeOut::create(0.7); }, 42, [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"fade to", [] { return eng::FadeTo::create(0.1, 150); }, 6,
         [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 150); }},
        {"scale to", [] { return eng::ScaleTo::create(0.15, 1.1f); }, 9,
         [](eng::Node* n) { EXPECT_FLOAT_EQ(n->getScale(), 1.1f); }},
        {"delay", [] { return eng::DelayTime::create(1.0); }, 60, [](eng::Node*) {}},
        {"blink leaves it visible", [] { return eng::Blink::create(1.0, 3); }, 60,
         [](eng::Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"sequence adds durations",
         [] {
             // The durations add up: 0.2 + 0.7 = 0.9 s, which is 54 frames.
             return eng::Sequence::create({eng::FadeIn::create(0.2), eng::FadeOut::create(0.7)});
         },
         54, [](eng::Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"spawn lasts its longest",
         [] {
             // The longer part decides: 2.0 s is 120 frames. The fade ends at frame 60 and its
             // opacity has to hold for the other 60.
             return eng::Spawn::create({eng::MoveBy::create(2.0, {0, 135}), eng::FadeIn::create(1.0)});
         },
         120,
         [](eng::Node* n) {
             EXPECT_EQ(n->getPosition().y, 135);
             EXPECT_EQ(n->getOpacity(), 255);
         }},
        {"repeat runs n times",
         [] {
             // Each round moves on from where the last one ended, so three moves by 1 reach x = 3
             // after 3 x 6 = 18 frames.
             return eng::Repeat::create(eng::MoveBy::create(0.1, {1, 0}), 3);
         },
         18, [](eng::Node* n) { EXPECT_FLOAT_EQ(n->getPosition().x, 3); }},
        {"instant call alone takes one step", [] { return eng::CallFunc::create([] {}); }, 1, [](eng::Node*) {}},
    };
    for (const EndStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Node* n = node();
        // 77 is no fade's end value in the table, so a fade that did nothing cannot pass its
        // check.
        n->setOpacity(77);
        n->runAction(c.make());
        EXPECT_EQ(framesUntilDone(n), c.frames);
        c.check(n);
        // Otherwise the nodes of finished rows would stay in the scene for the rows that follow.
        n->removeFromParent();
    }
}

// Instant calls inside a sequence cost no step of their own. The first runs in step 1, the delay
// of 0.5 s starts in that same step and ends in step 30, and both calls behind it run in step 30
// too, in the order listed.
TEST_F(ActionsTest, SequenceCallsBackAtTheRightStepAndInOrder) {
    eng::Node* n = node();
    std::vector<std::pair<int, unsigned long long>> calls;
    const auto start = director()->frameCount();
    n->runAction(eng::Sequence::create({
        eng::CallFunc::create([&] {
            calls.push_back({1, director()->frameCount() - start});
        }),
        eng::DelayTime::create(0.5),
        eng::CallFunc::create([&] {
            calls.push_back({2, director()->frameCount() - start});
        }),
        eng::CallFunc::create([&] {
            calls.push_back({3, director()->frameCount() - start});
        }),
    }));
    // Ten frames past the expected end, so a callback that fired twice or late would also show in
    // the record.
    frames(40);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(1, 1ull));
    EXPECT_EQ(calls[1], std::make_pair(2, 30ull));
    EXPECT_EQ(calls[2], std::make_pair(3, 30ull));
}

TEST_F(ActionsTest, CallbackVariantsPassNodeAndObject) {
    eng::Node* n = node();
    eng::Node* seenNode = nullptr;
    eng::Ref* seenObject = nullptr;
    // The RefPtr keeps the object alive until its address has been compared.
    eng::RefPtr<eng::Node> object(eng::Node::create());
    n->runAction(eng::Sequence::create({eng::CallFuncN::create([&](eng::Node* x) { seenNode = x; }),
                                        eng::CallFuncO::create([&](eng::Ref* o) { seenObject = o; }, object.get())}));
    // One step is enough, since both calls are instant.
    frames(1);
    EXPECT_EQ(seenNode, n);
    EXPECT_EQ(seenObject, object.get());
}

// Stopping must bring back the visibility from before the blink, not simply show the node, hence
// the run that starts hidden. With 3 blinks in 60 frames each lasts 20, so frame 7 lies inside the
// first.
TEST_F(ActionsTest, BlinkStoppedMidwayRestoresVisibility) {
    for (bool initially : {true, false}) {
        eng::Node* n = node();
        n->setVisible(initially);
        eng::Action* blink = n->runAction(eng::Blink::create(1.0, 3));
        frames(7);  // somewhere in the first blink
        n->stopAction(blink);
        EXPECT_EQ(n->isVisible(), initially);
        n->removeFromParent();
    }
}

TEST_F(ActionsTest, BlinkTogglesTheGivenNumberOfTimes) {
    eng::Node* n = node();
    n->runAction(eng::Blink::create(1.0, 3));
    int changes = 0;
    bool last = n->isVisible();
    // The 60 frames cover the whole second, so the final show is counted as well.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        if (n->isVisible() != last) ++changes;
        last = n->isVisible();
    }
    EXPECT_EQ(changes, 6);  // three hides and three shows
}

// One round is two fades of 30 frames. The 600 further frames are ten more rounds, after which the
// action must still be there to stop.
TEST_F(ActionsTest, RepeatForeverKeepsGoingAndStopsCleanly) {
    eng::Node* n = node();
    eng::Action* a = n->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::FadeTo::create(0.5, 100), eng::FadeTo::create(0.5, 255)})));
    frames(30);
    EXPECT_EQ(n->getOpacity(), 100);
    frames(30);
    EXPECT_EQ(n->getOpacity(), 255);
    frames(600);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAction(a);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ActionsOfANodeOffScreenWaitUntilShown) {
    // With no parent yet, the RefPtr is what holds the node during the first 30 frames.
    eng::RefPtr<eng::Node> n(eng::Node::create());
    n->runAction(eng::MoveBy::create(1.0, {60, 0}));
    frames(30);
    EXPECT_EQ(n->getPosition().x, 0);
    scene->addChild(n.get());
    frames(30);
    // The move covers 60 units in 60 frames, one a frame. Had the time off screen counted, x would
    // be 60 here.
    EXPECT_FLOAT_EQ(n->getPosition().x, 30);
}

}  // namespace
