/*
 * Checks when nodes are destroyed: at the end of a frame if nobody took them, or as soon as their
 * last holder lets go. A Probe node sets a bool in its destructor, so a test can see the moment
 * without touching a node that may be gone. Other tests remove nodes from inside their own actions
 * and timers, then compare the engine's action, timer and live node counts with what should be
 * left.
 */
#include "eng/actions.h"
#include "eng/node.h"
#include "eng/ref_array.h"
#include "engine_fixture.h"

namespace {

class OwnershipTest : public EngineTest {};

// Records its own destruction.
class Probe : public eng::Node {
public:
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }
    static Probe* create(bool* destroyed) {
        auto* p = new Probe(destroyed);
        // The first reference is handed to the deferred release, so a caller that wants to keep
        // the node must have something retain it before the frame ends.
        p->autorelease();
        return p;
    }

private:
    // Not owned. It must outlive the node, so the tests see the node destroyed before their bool
    // goes out of scope.
    bool* destroyed_;
};

TEST_F(OwnershipTest, DeferredReleaseFreesAtTheEndOfTheFrameUnlessSomeoneTakesIt) {
    bool orphanGone = false, adoptedGone = false;
    Probe::create(&orphanGone);
    scene->addChild(Probe::create(&adoptedGone));
    EXPECT_FALSE(orphanGone);
    frames(1);
    EXPECT_TRUE(orphanGone);
    EXPECT_FALSE(adoptedGone);
    // The scene held the last reference, so the node goes at once, without another frame.
    scene->removeAllChildren();
    EXPECT_TRUE(adoptedGone);
}

TEST_F(OwnershipTest, RemovingANodeFromItsOwnCallbacksIsSafe) {
    struct Case {
        const char* name;
        // Called with a node already in the scene; sets up the call-back that will remove it. The
        // lambdas capture the raw pointer and so do not keep the node alive.
        std::function<void(eng::Node*)> arm;
    };
    const Case cases[] = {
        {"action call-back",
         [](eng::Node* n) {
             n->runAction(eng::Sequence::create({eng::CallFunc::create([n] { n->removeFromParent(true); }),
                                                 eng::CallFunc::create([] { ADD_FAILURE() << "ran after removal"; })}));
         }},
        {"scheduled call",
         [](eng::Node* n) {
             n->schedule("gone", [n](float) {
                 n->unscheduleAllSelectors();
                 n->stopAllActions();
                 n->removeFromParent(true);
             });
             // Lasts a second, so it is still running when the timer fires and has to be stopped
             // by the call-back.
             n->runAction(eng::MoveBy::create(1.0, {1, 1}));
         }},
        {"call-back removing its parent",
         [](eng::Node* n) {
             eng::Node* child = eng::Node::create();
             n->addChild(child);
             child->runAction(eng::CallFunc::create([n] { n->removeFromParent(true); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        Probe* p = Probe::create(&destroyed);
        scene->addChild(p);
        c.arm(p);
        // Enough frames for the call-back to fire and for the deferred reference to be dropped.
        frames(3);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(scene->getChildrenCount(), 0u);
        EXPECT_EQ(director()->actionManager().actionCount(), 0u);
        EXPECT_EQ(director()->scheduler().timerCount(), 0u);
    }
}

TEST_F(OwnershipTest, ActionKeepsItsTargetAliveWhileItSteps) {
    bool destroyed = false;
    Probe* p = Probe::create(&destroyed);
    scene->addChild(p);
    bool aliveDuringCall = false;
    p->runAction(eng::CallFunc::create([&] {
        scene->removeAllChildren(true);
        // Read inside the call, since the node is expected to be gone once the frame is over.
        aliveDuringCall = !destroyed;
        p->setPosition(1, 1);  // still a valid object for the rest of the step
    }));
    frames(1);
    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(destroyed);
}

TEST_F(OwnershipTest, CleanupStopsActionsAndCallsOfTheWholeSubtree) {
    eng::Node* parent = eng::Node::create();
    eng::Node* child = eng::Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    // Neither this action nor the timer ends by itself, so counts of zero can only come from the
    // cleanup, which must reach the child although its parent is the node removed.
    child->runAction(eng::RepeatForever::create(eng::MoveBy::create(1, {1, 0})));
    child->schedule("t", [](float) {});
    scene->removeChild(parent, true);
    EXPECT_EQ(director()->actionManager().actionCount(), 0u);
    EXPECT_EQ(director()->scheduler().timerCount(), 0u);
}

TEST_F(OwnershipTest, RefArrayRetainsWhatItHolds) {
    bool gone = false;
    eng::RefPtr<eng::RefArray> array(eng::RefArray::create());
    array->add(Probe::create(&gone));
    // Drops the deferred reference, leaving the array as the only holder.
    frames(1);
    EXPECT_FALSE(gone);
    array->removeAll();
    EXPECT_TRUE(gone);
}

TEST_F(OwnershipTest, ANodeTreeLeavesNothingBehind) {
    // A baseline, because the fixture's scene is already alive.
    const size_t before = eng::Node::liveNodes();
    {
        eng::Node* root = eng::Node::create();
        for (int i = 0; i < 10; ++i) {
            eng::Node* c = eng::Node::create();
            c->runAction(eng::RepeatForever::create(eng::Blink::create(1, 2)));
            root->addChild(c);
        }
        scene->addChild(root);
        frames(10);
        root->removeFromParent();
    }
    // Lets references put off to the end of a frame be dropped before counting.
    frames(1);
    EXPECT_EQ(eng::Node::liveNodes(), before);
}

}  // namespace
