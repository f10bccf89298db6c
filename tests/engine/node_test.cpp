/*
 * Builds small node trees and checks child order, parent links, coordinate conversion and the
 * running state. Order is read as a string of tags, so a wrong place or a stray child shows up
 * directly in the comparison. The nodes are held by raw pointers, and a test that detaches a node
 * and then reads it takes a RefPtr first.
 */
#include <string>

#include "eng/layer.h"
#include "eng/node.h"
#include "engine_fixture.h"

namespace {

class NodeTest : public EngineTest {};

// Joins the tags in list order with no separator, so the tests use tags of one digit.
std::string order(const eng::Node* parent) {
    std::string s;
    for (const eng::Node* c : parent->getChildren()) s += std::to_string(c->getTag());
    return s;
}

// Sorted by z, the tags are 2 and 5 at -1, 4 at 0, then 1 and 3 at 2, which gives "25413".
TEST_F(NodeTest, ChildrenAreKeptInZThenArrivalOrder) {
    eng::Node* p = eng::Node::create();
    p->addChild(eng::Node::create(), 2, 1);
    p->addChild(eng::Node::create(), -1, 2);
    p->addChild(eng::Node::create(), 2, 3);
    p->addChild(eng::Node::create(), 0, 4);
    p->addChild(eng::Node::create(), -1, 5);
    EXPECT_EQ(order(p), "25413");
    p->reorderChild(p->getChildByTag(1), 2);  // moving within a z puts it last of that z
    EXPECT_EQ(order(p), "25431");
    p->removeChildByTag(4);
    EXPECT_EQ(order(p), "2531");
    EXPECT_EQ(p->getChildByTag(99), nullptr);
}

// The children lists of nodes that went are handed to new parents: a new parent starts
// with none of the old children and keeps its own in order.
TEST_F(NodeTest, ANewParentHasNoneOfTheChildrenOfNodesThatWent) {
    // Later rounds can be handed lists given up in the earlier ones, with three to six children
    // each.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 4; ++k) {
            eng::Node* gone = eng::Node::create();
            // Tags 7 and 8 are not used by the new parent, so an old child left in its list would
            // show in the string.
            for (int i = 0; i < 3 + k; ++i) gone->addChild(eng::Node::create(), i, 7);
            eng::Node* emptied = eng::Node::create();
            emptied->addChild(eng::Node::create(), 0, 8);
            emptied->removeAllChildren(true);
            EXPECT_EQ(order(emptied), "");
        }
        frames(1);  // the parents above go, and their children with them
        eng::Node* p = eng::Node::create();
        EXPECT_EQ(order(p), "");
        p->addChild(eng::Node::create(), 1, 1);
        p->addChild(eng::Node::create(), 0, 2);
        p->addChild(eng::Node::create(), 1, 3);
        EXPECT_EQ(order(p), "213");
        for (const eng::Node* c : p->getChildren()) EXPECT_EQ(c->getParent(), p);
    }
}

TEST_F(NodeTest, BoundingBoxAndSpaceConversions) {
    eng::Node* parent = eng::Node::create();
    parent->setPosition(100, 200);
    eng::Node* sprite = eng::Node::create();
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setContentSize({55, 55});
    sprite->setPosition(77, 145);
    parent->addChild(sprite);
    // Half of 55 is exact in a float, so this compares exactly; after scaling by 0.6 the checks
    // need a tolerance.
    EXPECT_EQ(sprite->getBoundingBox(), eng::Rect(77 - 27.5f, 145 - 27.5f, 55, 55));
    sprite->setScale(0.6f);
    const eng::Rect b = sprite->getBoundingBox();
    EXPECT_NEAR(b.size.width, 33, 1e-4);
    EXPECT_NEAR(b.midX(), 77, 1e-4);
    const eng::Vec2 w = sprite->convertToWorldSpace({0, 0});
    // Scaling works about the anchor: 55 * 0.6 = 33, so the left edge is 16.5 left of 177, at
    // 160.5.
    EXPECT_NEAR(w.x, 100 + 77 - 16.5f, 1e-3);
    const eng::Vec2 back = sprite->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST_F(NodeTest, LayersArePlacedByTheirOrigin) {
    eng::Layer* l = eng::Layer::create();
    l->setPosition(240, 400);
    EXPECT_EQ(l->getContentSize(), director()->getWinSize());
    eng::Node* child = eng::Node::create();
    l->addChild(child);
    // The layer is as large as the window, so centring it on its position as the sprite above is
    // would move this child by half a window.
    const eng::Vec2 w = child->convertToWorldSpace({0, 0});
    EXPECT_FLOAT_EQ(w.x, 240);
    EXPECT_FLOAT_EQ(w.y, 400);
}

TEST_F(NodeTest, EnterAndExitFollowTheScene) {
    eng::Node* a = eng::Node::create();
    eng::Node* b = eng::Node::create();
    a->addChild(b);
    EXPECT_FALSE(b->isRunning());
    scene->addChild(a);
    EXPECT_TRUE(b->isRunning());
    // Keeps a, and through it b, alive to be read after the scene has let go.
    eng::RefPtr<eng::Node> keep(a);
    a->removeFromParent(false);
    EXPECT_FALSE(b->isRunning());
}

TEST_F(NodeTest, SecondParentIsRefused) {
    eng::Node* a = eng::Node::create();
    eng::Node* b = eng::Node::create();
    eng::Node* c = eng::Node::create();
    a->addChild(c);
    // The second add changes nothing: c stays with a, and b gets no child.
    b->addChild(c);
    EXPECT_EQ(c->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

}  // namespace
