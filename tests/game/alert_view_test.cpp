/*
 * Steps a running game frame by frame to check how an AlertView is laid out, how it opens and how
 * a tap on an answer becomes a callback. The probe is both the popup's parent and its callback
 * target. show() links the two, and each callback appends a Call to the fixture's vector for the
 * test to read. A tap does not call back at once, so a test has to tap, step a frame and then
 * look.
 */
#include <functional>
#include <string>
#include <vector>

#include "eng/menu.h"
#include "eng/sprite.h"
#include "game_fixture.h"
#include "ui/alert_view.h"

namespace {

struct Call {
    std::string which;
    eng::Ref* arg;
    // Sampled inside the callback, so it tells whether the popup was still attached at that
    // moment, whatever happens later in the frame.
    bool popupInParent;
    unsigned long long frame;
};

// The popup's target and parent, as the rating prompt is.
class Probe : public eng::Layer {
public:
    // The log is borrowed and has to outlive the probe.
    explicit Probe(std::vector<Call>* log) : log_(log) {}
    void first(eng::Ref* o) { record("first", o); }
    void second(eng::Ref* o) { record("second", o); }
    AlertView* popup = nullptr;
    std::function<void(Probe*)> then;  // what the callback does after recording

private:
    void record(const char* which, eng::Ref* o) {
        // Reads popup, so show() must have set it before an answer is tapped. Recording precedes
        // the hook because the hook may take the popup or this probe out of the tree.
        log_->push_back({which, o, popup->getParent() != nullptr, eng::Director::get()->frameCount()});
        if (then) then(this);
    }
    std::vector<Call>* log_;
};

class AlertViewTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot();
        frames(1);
        probe = new Probe(&calls);
        root()->addChild(probe, 500);
        // The parent's reference now keeps the probe alive, so the raw pointer is good only while
        // the probe stays in the tree.
        probe->release();
    }
    AlertView* show(const char* text = "") {
        AlertView* p = AlertView::create(text, text, text, text, probe, &Probe::first, &Probe::second);
        probe->popup = p;
        // Tag 100 is what the removal case later uses to find the popup.
        probe->addChild(p, 100, 100);
        return p;
    }
    eng::Node* window(AlertView* p) { return findButton(p, "PU_4.png"); }
    eng::Node* backdrop(AlertView* p) {
        for (eng::Node* c : p->getChildren()) {
            if (c->imageName() == "blank.png") return c;
        }
        return nullptr;
    }

    std::vector<Call> calls;
    Probe* probe = nullptr;
};

TEST_F(AlertViewTest, BuildsBackdropWindowAndAnswerButtons) {
    AlertView* p = show();
    const eng::Size w = director()->getVisibleSize();
    EXPECT_EQ(p->getPosition(), eng::Vec2(w.width / 2, w.height / 2));

    auto* bd = dynamic_cast<eng::Sprite*>(backdrop(p));
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(bd->getZOrder(), 1000);
    EXPECT_EQ(bd->getTextureRect(), eng::Rect(0, 0, w.width, w.height));
    EXPECT_EQ(bd->getColor(), (eng::Color3B{0, 0, 0}));
    // No frame has run since show(), so the fade is still at its start.
    EXPECT_EQ(bd->getOpacity(), 0);
    EXPECT_EQ(bd->getWorldBoundingBox(), eng::Rect(0, 0, w.width, w.height));

    eng::Node* windowMenu = p->getChildByTag(5000);
    ASSERT_NE(windowMenu, nullptr);
    EXPECT_EQ(windowMenu->getZOrder(), 1001);
    auto* win = dynamic_cast<eng::MenuItem*>(window(p));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->getParent(), windowMenu);
    EXPECT_FALSE(win->hasCallback());
    EXPECT_EQ(worldCentre(win), eng::Vec2(w.width / 2, w.height / 2));

    eng::MenuItem* first = findButton(win, "PU_4_btn_1.png");
    eng::MenuItem* second = findButton(win, "PU_4_btn_2.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->getParent(), second->getParent());
    eng::Node* row = first->getParent();
    EXPECT_EQ(row->getParent(), win);
    // Half the button height plus 16 leaves a 16-unit margin between the buttons and the window's
    // bottom edge.
    EXPECT_EQ(row->getPosition(), eng::Vec2(win->getContentSize().width / 2, first->getContentSize().height / 2 + 16));
    EXPECT_FLOAT_EQ(second->getBoundingBox().minX() - first->getBoundingBox().maxX(), 20);
    // The row's origin is its middle, so the outer edges cancel out: two buttons 100 wide with the
    // gap of 20 span -110 to -10 and 10 to 110, and -110 + 110 = 0.
    EXPECT_FLOAT_EQ(first->getBoundingBox().minX() + second->getBoundingBox().maxX(), 0);  // centred row
}

TEST_F(AlertViewTest, BackdropFadesAndWindowBounces) {
    AlertView* p = show();
    eng::Node* bd = backdrop(p);
    eng::Node* win = window(p);
    // Frames after the popup is shown: 0.1 s fade to 150; 1.1 at 0.15 s, 0.9 at 0.25 s, 1.0 at 0.3 s.
    struct Mark {
        int frame;
        int opacity;
        float scale;
    };
    // At 60 frames a second, 0.1 s is frame 6 and 0.15 s is frame 9. An opacity of -1 means
    // strictly between 0 and 150, and a scale of -1 means not checked. Frame 30 shows that the end
    // values hold.
    const Mark marks[] = {{5, -1, -1}, {6, 150, -1}, {9, 150, 1.1f}, {15, 150, 0.9f}, {18, 150, 1.0f}, {30, 150, 1.0f}};
    int at = 0;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.frame);
        // Steps only the difference, 6 frames from mark 9 to mark 15, so the marks must be in
        // ascending order.
        frames(m.frame - at);
        at = m.frame;
        if (m.opacity < 0) {
            EXPECT_GT(bd->getOpacity(), 0);
            EXPECT_LT(bd->getOpacity(), 150);
        } else {
            EXPECT_EQ(bd->getOpacity(), m.opacity);
        }
        if (m.scale > 0) {
            EXPECT_NEAR(win->getScale(), m.scale, 1e-4);
        }
    }
    EXPECT_EQ(director()->actionManager().numberOfRunningActionsInTarget(win), 0u);
}

TEST_F(AlertViewTest, TextsChangeNothingOnScreen) {
    // Every node's class, picture and place, depth first.
    std::function<std::string(eng::Node*)> dump = [&](eng::Node* n) {
        // Includes each node's own text, so a label showing the message would make the two dumps
        // differ.
        std::string s = std::string(n->typeName()) + ":" + n->imageName() + "@" + std::to_string(n->getPositionX()) +
                        "," + std::to_string(n->getPositionY()) + "(" + n->text() + ")[";
        for (eng::Node* c : n->getChildren()) s += dump(c);
        return s + "]";
    };
    const std::string plain = dump(show(""));
    // Clears the first popup so that the second is built under an equally empty probe.
    probe->removeAllChildren(true);
    EXPECT_EQ(dump(show("Rate us!")), plain);
}

TEST_F(AlertViewTest, WindowSizeIsTheWindowMenusRectangle) {
    AlertView* p = show();
    frames(30);
    EXPECT_EQ(p->getPopUpWindowSize(), p->getChildByTag(5000)->getBoundingBox());
    EXPECT_NE(p->getPopUpWindowSize(), window(p)->getBoundingBox());
}

TEST_F(AlertViewTest, AnswerCallsBackWithTheTargetThenLeavesInTheSameStep) {
    struct Case {
        const char* button;
        const char* callback;
    };
    const Case cases[] = {{"PU_4_btn_1.png", "first"}, {"PU_4_btn_2.png", "second"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        calls.clear();
        // Holds a reference so the popup can still be queried after it has left its parent.
        eng::RefPtr<AlertView> p(show());
        frames(3);  // mid-bounce: the buttons already answer
        runtime->tap(worldCentre(findButton(p.get(), c.button)));
        EXPECT_TRUE(calls.empty());  // not inside the touch handling
        EXPECT_EQ(p->getParent(), probe);
        frames(1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].which, c.callback);
        EXPECT_EQ(calls[0].arg, probe);
        // Together with the null parent below, this fixes the order within the single frame:
        // callback first, removal second.
        EXPECT_TRUE(calls[0].popupInParent);
        EXPECT_EQ(p->getParent(), nullptr);
        EXPECT_EQ(director()->actionManager().numberOfRunningActionsInTarget(p.get()), 0u);
        // Extra frames would expose a repeated callback.
        frames(5);
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(AlertViewTest, CallbackMayRemoveThePopupOrItsParent) {
    struct Case {
        const char* name;
        std::function<void(Probe*)> then;
    };
    const Case cases[] = {
        {"removes the popup", [](Probe* t) { t->removeChildByTag(100, true); }},
        {"removes its parent", [](Probe* t) { t->removeFromParent(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        probe = new Probe(&calls);  // a fresh target each time: the second case frees it
        root()->addChild(probe, 500);
        probe->release();
        probe->then = c.then;
        AlertView* p = show();
        frames(30);
        // Counted after the opening animation and before the tap, so the drop below comes from the
        // answer. The raw popup pointer must not be used after the tap.
        const size_t live = eng::Node::liveNodes();
        runtime->tap(worldCentre(findButton(p, "PU_4_btn_2.png")));
        frames(1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].popupInParent);
        EXPECT_LT(eng::Node::liveNodes(), live);  // the popup (and a removed parent) are gone
        frames(2);
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(AlertViewTest, CleanUpOnAPopupThatHasLeftItsParentDoesNothing) {
    eng::RefPtr<AlertView> p(show());
    p->removeFromParent(true);
    // Called directly while the parent is null, a state in which it has no parent to be removed
    // from.
    p->cleanUpCallback();
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_EQ(probe->getChildrenCount(), 0u);
}

TEST_F(AlertViewTest, TouchesOnTheBackdropDoNothing) {
    AlertView* p = show();
    frames(30);
    // A point near the corner, on the backdrop and away from the centred window.
    runtime->tap({5, 5});
    frames(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(p->getParent(), probe);
    EXPECT_FALSE(runtime->backKey());  // it does not listen for the back key
    EXPECT_EQ(p->getParent(), probe);
}

}  // namespace
