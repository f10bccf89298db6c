/*
 * Sends touches and back-key presses into the engine and checks who hears of them, in what order,
 * and who is passed over. Recorder layers and menu item callbacks append short strings such as
 * "early:began" to one shared log, and the tests compare the whole log, so a missing, extra or
 * misplaced event fails. The log is emptied before each test and again between the phases of a
 * test. Layers and menus go into the fixture's scene first, since input is then pushed through the
 * runtime, or once straight into the touch dispatcher.
 */
#include <string>
#include <vector>

#include "eng/layer.h"
#include "eng/menu.h"
#include "eng/sprite.h"
#include "eng/touch.h"
#include "engine_fixture.h"

namespace {

// Shared by the layers and the menu callbacks, so the order of entries is the order of delivery
// across them.
std::vector<std::string> g_log;

// A layer that records what it receives, in either delivery mode.
class Recorder : public eng::Layer {
public:
    // Builds a layer for one-by-one delivery. The claims flag is what onTouchBegan will return,
    // and swallows decides whether a claimed touch is kept from the handlers after this one. A
    // layer that claims without swallowing lets later handlers see the same touch.
    static Recorder* targeted(const std::string& name, int priority, bool swallows, bool claims = true) {
        auto* r = new Recorder(name);
        r->setTouchMode(TouchMode::OneByOne);
        r->setTouchPriority(priority);
        r->setSwallowsTouches(swallows);
        r->claims_ = claims;
        r->setTouchEnabled(true);
        r->autorelease();
        return r;
    }
    // Leaves the touch mode at its default, which delivers through the onTouches callbacks; the
    // "all-" in their log entries tells the two modes apart.
    static Recorder* all(const std::string& name) {
        auto* r = new Recorder(name);
        r->setTouchEnabled(true);
        r->autorelease();
        return r;
    }
    bool onTouchBegan(eng::Touch*) override {
        g_log.push_back(name_ + ":began");
        // The answer decides whether the rest of the touch follows: a layer that returns false
        // gets no moved or ended for it.
        return claims_;
    }
    void onTouchMoved(eng::Touch*) override { g_log.push_back(name_ + ":moved"); }
    void onTouchEnded(eng::Touch*) override { g_log.push_back(name_ + ":ended"); }
    void onTouchCancelled(eng::Touch*) override { g_log.push_back(name_ + ":cancelled"); }
    void onTouchesBegan(const std::vector<eng::Touch*>&) override { g_log.push_back(name_ + ":all-began"); }
    void onTouchesMoved(const std::vector<eng::Touch*>&) override { g_log.push_back(name_ + ":all-moved"); }
    void onTouchesEnded(const std::vector<eng::Touch*>&) override { g_log.push_back(name_ + ":all-ended"); }
    void onTouchesCancelled(const std::vector<eng::Touch*>&) override { g_log.push_back(name_ + ":all-cancelled"); }
    void onBackKey() override { g_log.push_back(name_ + ":back"); }

private:
    explicit Recorder(std::string n) : name_(std::move(n)) {}
    std::string name_;
    bool claims_ = true;
};

class InputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The log is a global and outlives a test, so entries of the previous test would otherwise
        // show up in this one's comparison.
        g_log.clear();
    }
    // A whole gesture with one touch id at one point. The move does not change the position, yet
    // it is still expected to be delivered, as the moved entries in the tests show.
    void touch(eng::Vec2 p) {
        runtime->touchDown(1, p);
        runtime->touchMove(1, p);
        runtime->touchUp(1, p);
    }
};

// The layers are added in the reverse of the expected order, so insertion order cannot explain the
// result: -10 comes before 5, and the layer in the default mode comes last. The swallower at 0
// then sits between them, so "early" still hears the touch while "late" and "all" hear nothing of
// it.
TEST_F(InputTest, TargetedHandlersComeFirstByPriorityAndSwallow) {
    scene->addChild(Recorder::all("all"));
    scene->addChild(Recorder::targeted("late", 5, false));
    scene->addChild(Recorder::targeted("early", -10, false));
    touch({100, 100});
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"early:began", "late:began", "all:all-began", "early:moved", "late:moved",
                                        "all:all-moved", "early:ended", "late:ended", "all:all-ended"}));
    g_log.clear();
    scene->addChild(Recorder::targeted("swallower", 0, true));
    touch({100, 100});
    EXPECT_EQ(g_log, (std::vector<std::string>{"early:began", "swallower:began", "early:moved", "swallower:moved",
                                               "early:ended", "swallower:ended"}));
}

// Neither layer swallows, so "second" claiming the touch does not keep it from "first". "first"
// declines it, and so only "second" gets the move and the end.
TEST_F(InputTest, EqualPrioritiesNewestFirstAndOnlyClaimersFollowTheTouch) {
    scene->addChild(Recorder::targeted("first", 0, false, /*claims=*/false));
    scene->addChild(Recorder::targeted("second", 0, false));
    touch({10, 10});
    EXPECT_EQ(g_log, (std::vector<std::string>{"second:began", "first:began", "second:moved", "second:ended"}));
}

TEST_F(InputTest, ACancelledTouchIsACancelNotAnEnd) {
    scene->addChild(Recorder::all("all"));
    scene->addChild(Recorder::targeted("t", 0, false));
    runtime->touchDown(3, {10, 10});
    runtime->touchCancel(3, {10, 10});
    EXPECT_EQ(g_log, (std::vector<std::string>{"t:began", "all:all-began", "t:cancelled", "all:all-cancelled"}));
    // The cancel must also make the dispatcher forget touch 3, or it would go on counting as
    // active.
    EXPECT_EQ(director()->touchDispatcher().activeTouches(), 0u);
}

TEST_F(InputTest, TouchesArriveInDesignPointsFromTopLeftPixels) {
    start(720, 1280);  // scale 1.5
    struct Probe : eng::Layer {
        eng::Vec2 seen;
        void onTouchesBegan(const std::vector<eng::Touch*>& t) override { seen = t[0]->getLocation(); }
    };
    auto* p = new Probe();
    p->autorelease();
    p->setTouchEnabled(true);
    scene->addChild(p);
    // Goes straight to the dispatcher with pixels counted from the top left. The pixel y is 1280 -
    // 300 = 980, which is 300 pixels above the bottom edge; divided by the scale of 1.5, x becomes
    // 150 / 1.5 = 100 and y becomes 300 / 1.5 = 200.
    director()->touchDispatcher().touchesBegan({0}, {{150, 1280 - 300}});
    EXPECT_FLOAT_EQ(p->seen.x, 100);
    EXPECT_FLOAT_EQ(p->seen.y, 200);
}

TEST_F(InputTest, AHandlerRemovedDuringDeliveryIsNotCalledAgain) {
    auto* a = Recorder::targeted("a", 0, false);
    struct Remover : eng::Layer {
        eng::Node* victim = nullptr;
        bool onTouchBegan(eng::Touch*) override {
            victim->removeFromParent();
            // Declining rules out a claim as the reason for the silence of "a", which leaves its
            // removal as the only cause.
            return false;
        }
    };
    scene->addChild(a);
    auto* r = new Remover();
    r->autorelease();
    r->victim = a;
    r->setTouchMode(eng::Layer::TouchMode::OneByOne);
    r->setTouchEnabled(true);
    scene->addChild(r);  // newer: called before a
    runtime->touchDown(1, {1, 1});
    EXPECT_TRUE(g_log.empty());
}

class MenuTest : public InputTest {
protected:
    // Makes an item with a 100 by 40 picture for each state, whose action logs its name. The
    // lambda copies the name because the action runs long after this call has returned. The
    // position is relative to the menu that the item is added to.
    eng::MenuItemSprite* item(const std::string& name, eng::Vec2 pos) {
        eng::Node* normal = eng::Node::create();
        normal->setContentSize({100, 40});
        eng::Node* pressed = eng::Node::create();
        pressed->setContentSize({100, 40});
        auto* i = eng::MenuItemSprite::create(normal, pressed, [name](eng::Ref*) { g_log.push_back(name); });
        i->setPosition(pos);
        return i;
    }
};

// The item is centred on (240, 400) and 100 by 40 in size, so it covers x 190 to 290 and y 380 to
// 420. Releasing at (241, 401) is inside and runs the action.
TEST_F(MenuTest, ActivatesOnReleaseInsideOnly) {
    eng::Menu* m = eng::Menu::create();
    m->setPosition(240, 400);
    auto* play = item("play", {0, 0});
    m->addItem(play);
    scene->addChild(m);
    scene->addChild(Recorder::all("board"));

    runtime->touchDown(1, {240, 400});
    EXPECT_TRUE(play->isSelected());
    EXPECT_TRUE(play->pressedImage()->isVisible());
    EXPECT_FALSE(play->normalImage()->isVisible());
    runtime->touchUp(1, {241, 401});
    EXPECT_EQ(g_log, (std::vector<std::string>{"play"}));  // swallowed: the board saw nothing
    EXPECT_FALSE(play->isSelected());

    g_log.clear();
    runtime->touchDown(1, {240, 400});
    // y 500 is 80 above the item's upper edge. Leaving the item deselects it at once, and the
    // release out there runs nothing.
    runtime->touchMove(1, {240, 500});
    EXPECT_FALSE(play->isSelected());
    runtime->touchUp(1, {240, 500});
    EXPECT_TRUE(g_log.empty());

    g_log.clear();
    runtime->touchDown(1, {10, 10});  // no item: the menu passes it on
    EXPECT_EQ(g_log, (std::vector<std::string>{"board:all-began"}));
}

TEST_F(MenuTest, ClaimsOnlyWhenEverythingUpTheTreeIsVisibleAndEnabled) {
    eng::Node* holder = eng::Node::create();
    eng::Menu* m = eng::Menu::create();
    m->setPosition(0, 0);
    auto* i = item("hit", {100, 100});
    m->addItem(i);
    holder->addChild(m);
    scene->addChild(holder);
    struct Case {
        const char* name;
        std::function<void(bool)> toggle;
    };
    const Case cases[] = {
        {"hidden ancestor", [&](bool on) { holder->setVisible(on); }},
        {"hidden menu", [&](bool on) { m->setVisible(on); }},
        {"hidden item", [&](bool on) { i->setVisible(on); }},
        {"disabled item", [&](bool on) { i->setEnabled(on); }},
    };
    // Each case switches off one thing, expects silence, then switches it on again. The second
    // touch shows that the silence came from that switch, and it leaves the tree fully enabled for
    // the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        c.toggle(false);
        touch({100, 100});
        EXPECT_TRUE(g_log.empty());
        c.toggle(true);
        touch({100, 100});
        EXPECT_EQ(g_log, (std::vector<std::string>{"hit"}));
    }
}

// The frame is centred on (240, 400) and 300 by 200 in size, so its lower left corner is at (90,
// 300). The inner menu at (150, 40) in the frame puts the button's centre at (240, 340), covering
// y 320 to 360. A touch at y 345 therefore hits the button and the frame, while y 480 hits the
// frame alone.
TEST_F(MenuTest, AnItemWithoutActionStillClaimsAndChildMenusAnswerFirst) {
    eng::Menu* window = eng::Menu::create();
    window->setPosition(240, 400);
    eng::Node* pic = eng::Node::create();
    pic->setContentSize({300, 200});
    // Neither a pressed picture nor an action is given; the item must still claim touches and keep
    // them from the layer below.
    auto* frame = eng::MenuItemSprite::create(pic, nullptr);
    window->addItem(frame);
    eng::Menu* buttons = eng::Menu::create();
    buttons->setPosition(150, 40);  // inside the window picture
    buttons->addItem(item("yes", {0, 0}));
    frame->addChild(buttons);
    scene->addChild(window);
    scene->addChild(Recorder::all("under"));

    touch({240, 345});  // on the button, which sits on the window
    EXPECT_EQ(g_log, (std::vector<std::string>{"yes"}));
    g_log.clear();
    touch({240, 480});  // on the window only: claimed, nothing happens, nothing passes
    EXPECT_TRUE(g_log.empty());
}

// Two widths of 100 and a gap of 20 make a row of 220, centred on the menu's origin. It runs from
// -110 to 110, which puts the item centres at -60 and 60.
TEST_F(MenuTest, AlignsItemsInARowWithPadding) {
    eng::Menu* m = eng::Menu::create();
    m->addItem(item("a", {}));
    m->addItem(item("b", {}));
    m->alignItemsHorizontallyWithPadding(20);
    EXPECT_FLOAT_EQ(m->getChildren()[0]->getPositionX(), -60);
    EXPECT_FLOAT_EQ(m->getChildren()[1]->getPositionX(), 60);
}

class BackKeyTest : public InputTest {
protected:
    // Recorder::all switches touches on; they are switched off again so that the back key alone
    // decides what is logged.
    Recorder* layer(const std::string& name, bool enabled, bool held = false) {
        Recorder* r = Recorder::all(name);
        r->setTouchEnabled(false);
        r->setBackKeyEnabled(enabled);
        r->setBackKeyHeld(held);
        return r;
    }
};

// "prompt" has the highest order, 1000, but does not listen, so it is passed over and "help" at 10
// gets the key. With "help" gone the key falls to their parent, "menu".
TEST_F(BackKeyTest, GoesToTheTopMostListeningLayerOnly) {
    Recorder* menu = layer("menu", true);
    scene->addChild(menu, 0);
    menu->addChild(layer("prompt", false), 1000);
    Recorder* help = layer("help", true);
    menu->addChild(help, 10);
    EXPECT_TRUE(runtime->backKey());
    EXPECT_EQ(g_log, (std::vector<std::string>{"help:back"}));

    g_log.clear();
    help->removeFromParent();
    runtime->backKey();
    EXPECT_EQ(g_log, (std::vector<std::string>{"menu:back"}));
}

// A held layer uses up the key without a callback: backKey returns true and the layer beneath
// hears nothing. Once released, the board is not listening, so "result" below it gets the key.
// With no layers left, backKey returns false.
TEST_F(BackKeyTest, AHeldKeyDoesNothingAndNoListenerMeansNotTaken) {
    scene->addChild(layer("result", true), 10);
    Recorder* board = layer("leaderboard", false, /*held=*/true);
    scene->addChild(board, 20);
    EXPECT_TRUE(runtime->backKey());
    EXPECT_TRUE(g_log.empty());
    board->setBackKeyHeld(false);
    runtime->backKey();
    EXPECT_EQ(g_log, (std::vector<std::string>{"result:back"}));
    scene->removeAllChildren();
    EXPECT_FALSE(runtime->backKey());
}

}  // namespace
