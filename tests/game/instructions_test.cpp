/*
 * Opens the help pages from the main menu by a real tap and checks their layout, paging and
 * closing. The help layer is a child of the menu, so every test boots to the menu first and the
 * helpers search from there. Paging only changes which of three stacked pictures and two arrows
 * are visible, and the tests read that visibility together with pageIndex. Click counts are
 * compared before and after each action to tell a step that did something from one that was
 * ignored.
 */
#include <string>

#include "eng/menu.h"
#include "eng/sprite.h"
#include "game_fixture.h"
#include "screens/instructions_layer.h"
#include "screens/menu_layer.h"

namespace {

class InstructionsTest : public GameTest {
protected:
    // Looks only at the root layer's first child, and gives null if there is none or it is not a
    // menu.
    MenuLayer* menu() {
        return root()->getChildrenCount() ? dynamic_cast<MenuLayer*>(root()->getChildren()[0]) : nullptr;
    }
    // Null both without a menu and with the help closed, so tests can use it to check that closing
    // worked.
    InstructionsLayer* help() {
        if (!menu()) return nullptr;
        for (eng::Node* c : menu()->getChildren()) {
            if (auto* h = dynamic_cast<InstructionsLayer*>(c)) return h;
        }
        return nullptr;
    }
    // Asserts that the help really opened, so calling it is a check in itself.
    void openHelp() {
        eng::MenuItem* b = findButton(menu(), "Menu_btn_I_1.png");
        ASSERT_NE(b, nullptr);
        runtime->tap(worldCentre(b));
        ASSERT_NE(help(), nullptr);
        frames(1);
    }
    // The pictures shown, by name.
    std::string shown() {
        std::string s;
        // Listed in page order, which differs from the numbering: the second page shows picture 3
        // and the last shows picture 2. Names of all visible pictures are joined, so a result with
        // one name also proves that the other two are hidden.
        for (eng::Sprite* p : {help()->helpPicture1, help()->helpPicture3, help()->helpPicture2}) {
            if (p->isVisible()) s += (s.empty() ? "" : " ") + p->imageName();
        }
        return s;
    }
    size_t clicks() { return runtime->audio().effectPlays(kClick); }
};

TEST_F(InstructionsTest, BuildsTheFirstPageWithTheRightArrow) {
    bootToMenu();
    openHelp();
    InstructionsLayer* h = help();
    const eng::Size w = director()->getVisibleSize();
    EXPECT_EQ(h->pageIndex, 0);
    EXPECT_EQ(shown(), "instruction_1.png");
    EXPECT_FALSE(h->leftArrow->isVisible());
    EXPECT_TRUE(h->rightArrow->isVisible());
    EXPECT_TRUE(h->isBackKeyEnabled());
    // All three pictures share the centre, so turning a page never has to move one.
    for (eng::Sprite* p : {h->helpPicture1, h->helpPicture2, h->helpPicture3}) {
        EXPECT_EQ(p->getPosition(), eng::Vec2(w.width / 2, w.height / 2));
    }
    eng::MenuItem* left = findButton(h->leftArrow, "instruction_btn_left.png");
    eng::MenuItem* right = findButton(h->rightArrow, "instruction_btn_right.png");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Each arrow touches its side of the screen: its centre is half its own width from the edge.
    EXPECT_EQ(worldCentre(left), eng::Vec2(left->getContentSize().width / 2, w.height / 2));
    EXPECT_EQ(worldCentre(right), eng::Vec2(w.width - right->getContentSize().width / 2, w.height / 2));
    eng::MenuItem* close = findButton(h, "instruction_btn_menu.png");
    ASSERT_NE(close, nullptr);
    // In a window 800 high the close button's centre is at 400 - 208 = 192.
    EXPECT_EQ(worldCentre(close), eng::Vec2(w.width / 2, w.height / 2 - 208));
    EXPECT_EQ(close->getParent()->getZOrder(), 101);
}

TEST_F(InstructionsTest, BackdropByFrameHeight) {
    struct Case {
        int h;
        const char* backdrop;
    };
    // Heights 820 and 860 enclose the range that selects the _hd backdrop and are themselves
    // outside it; 854 is inside.
    const Case cases[] = {{800, "alpha.png"}, {854, "alpha_hd.png"}, {820, "alpha.png"}, {860, "alpha.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        bootToMenu(480, c.h);
        openHelp();
        ASSERT_NE(help()->backdrop, nullptr);
        EXPECT_EQ(help()->backdrop->imageName(), c.backdrop);
        EXPECT_EQ(help()->backdrop->getZOrder(), 0);
    }
}

TEST_F(InstructionsTest, PagingWalksThePagesAndStopsSilentlyAtTheEnds) {
    bootToMenu();
    openHelp();
    enum Arrow { Left, Right };
    struct Step {
        Arrow arrow;
        int page;
        const char* picture;
        bool left, right, sound;
    };
    // The page goes 0, 0, 1, 2, 2, 1, 0. The first and fourth steps push against an end, so page,
    // picture and arrows stay as they were and no click is heard.
    const Step steps[] = {
        {Left, 0, "instruction_1.png", false, true, false}, {Right, 1, "instruction_3.png", true, true, true},
        {Right, 2, "instruction_2.png", true, false, true}, {Right, 2, "instruction_2.png", true, false, false},
        {Left, 1, "instruction_3.png", true, true, true},   {Left, 0, "instruction_1.png", false, true, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        // The arrow fields are menus, and visibility is set on them; the item inside is what gets
        // tapped or activated.
        eng::Menu* arrowMenu = s.arrow == Left ? help()->leftArrow : help()->rightArrow;
        eng::MenuItem* arrow =
            findButton(arrowMenu, s.arrow == Left ? "instruction_btn_left.png" : "instruction_btn_right.png");
        const size_t before = clicks();
        // A hidden arrow takes no touch; its action is still called to prove it does nothing.
        if (arrowMenu->isVisible())
            runtime->tap(worldCentre(arrow));
        else
            arrow->activate();
        frames(1);
        EXPECT_EQ(help()->pageIndex, s.page);
        EXPECT_EQ(shown(), s.picture);
        EXPECT_EQ(help()->leftArrow->isVisible(), s.left);
        EXPECT_EQ(help()->rightArrow->isVisible(), s.right);
        EXPECT_EQ(clicks(), before + (s.sound ? 1 : 0));
    }
}

TEST_F(InstructionsTest, ClosesByButtonOrBackKeyFromAnyPage) {
    for (bool byKey : {false, true}) {
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(testing::Message() << (byKey ? "back key" : "button") << " page " << page);
            bootToMenu();
            // Taken with only the menu up, so the same count after closing means that every node
            // of the help was freed.
            const size_t live = eng::Node::liveNodes();
            openHelp();
            // Pages are turned by calling the handler directly, before the clicks are counted, so
            // only the closing click is measured.
            for (int i = 0; i < page; ++i) help()->onRight(nullptr);
            const size_t before = clicks();
            if (byKey) {
                EXPECT_TRUE(runtime->backKey());
            } else {
                runtime->tap(worldCentre(findButton(help(), "instruction_btn_menu.png")));
            }
            EXPECT_EQ(help(), nullptr);
            EXPECT_FALSE(manager()->isHelpOpen);
            EXPECT_EQ(clicks(), before + 1);
            EXPECT_FALSE(manager()->isExitConfirmOpen);  // the key went to the help, not the menu
            // The help leaves the menu at once, but its nodes may live until the frame ends, so a
            // frame runs before they are counted.
            frames(1);
            EXPECT_EQ(eng::Node::liveNodes(), live);
            // Menu buttons ignore taps while the help counts as open, so this would fail if
            // closing left that state behind.
            openHelp();  // the menu's buttons answer again
        }
    }
}

}  // namespace
