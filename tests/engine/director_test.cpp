/*
 * Checks how the engine's director turns host time into fixed steps, and what each way of halting
 * does to ticks, actions, input and drawing. The tests share the fixture's scene, runtime and
 * director, and most advance time through frames(n), then compare tick counts and positions with
 * the number of steps run. Two tests call eng::frame directly with chosen durations and attach a
 * CountingRenderer, which records the director's frame count at every draw. That renderer is a
 * local of the test, so it is detached before the test returns.
 */
#include <cmath>
#include <vector>

#include "eng/actions.h"
#include "eng/backend/renderer.h"
#include "eng/context.h"
#include "eng/image.h"
#include "eng/layer.h"
#include "eng/menu.h"
#include "engine_fixture.h"

namespace {

class DirectorTest : public EngineTest {};

TEST_F(DirectorTest, FixedWidthResolutionForTheDeviceFrames) {
    struct Case {
        float w, h, winH, scale;
    };
    // The design width stays 480 and the height follows the frame's shape, rounded up to a whole
    // unit: 720x1280 gives 1280 * 480 / 720 = 853.33, so 854. The scale is the frame width over
    // 480.
    const Case cases[] = {
        {320, 480, 720, 320.f / 480},  {480, 800, 800, 1},      {480, 854, 854, 1},
        {800, 1232, 740, 800.f / 480}, {720, 1280, 854, 1.5f},  {800, 1280, 768, 800.f / 480},
        {1080, 1920, 854, 2.25f},      {600, 1024, 820, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        director()->setFrameSize(c.w, c.h);
        director()->setDesignResolutionFixedWidth(480, 800);
        EXPECT_FLOAT_EQ(director()->getWinSize().width, 480);
        EXPECT_FLOAT_EQ(director()->getWinSize().height, c.winH);
        EXPECT_FLOAT_EQ(director()->getViewScale(), c.scale);
        // View y runs down and design y runs up, so view (w, 0) is the top right corner. Its
        // design y is the unrounded height, 853.33 for 720x1280, not the 854 of getWinSize.
        const eng::Vec2 corner = director()->convertViewToDesign({c.w, 0});
        EXPECT_NEAR(corner.x, 480, 1e-3);
        EXPECT_NEAR(corner.y, c.h / c.scale, 1e-3);
    }
}

TEST_F(DirectorTest, PausingStopsActionsAndCallsButDrawingAndMenusGoOn) {
    eng::Node* n = eng::Node::create();
    scene->addChild(n);
    int ticks = 0;
    n->schedule("t", [&](float) { ++ticks; });
    // At 60 units in one second, ten frames move the node 10 units, so a step is 1/60 s and
    // position counts steps just as ticks does.
    n->runAction(eng::MoveBy::create(1.0, {60, 0}));
    int pressed = 0;
    eng::Node* pic = eng::Node::create();
    pic->setContentSize({50, 50});
    auto* button = eng::MenuItemSprite::create(pic, nullptr, [&](eng::Ref*) { ++pressed; });
    eng::Menu* m = eng::Menu::create({button});
    m->setPosition(100, 100);
    scene->addChild(m);

    frames(10);
    director()->pause();
    const auto drawnBefore = director()->frameCount();
    frames(30);
    EXPECT_EQ(ticks, 10);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10);
    EXPECT_EQ(director()->frameCount(), drawnBefore + 30);  // frames still drawn
    // The menu sits at (100, 100) with a 50x50 button, so the tap lands on it while the director
    // is still paused.
    runtime->tap({100, 100});
    EXPECT_EQ(pressed, 1);

    director()->stopAnimation();
    director()->startAnimation();
    EXPECT_TRUE(director()->isPaused());  // starting the animation does not resume
    director()->resume();
    frames(10);
    EXPECT_EQ(ticks, 20);
}

TEST_F(DirectorTest, NodePauseIsItsOwnAndSurvivesNothingElse) {
    eng::Node* board = eng::Node::create();
    eng::Node* tile = eng::Node::create();
    board->addChild(tile);
    scene->addChild(board);
    int boardTicks = 0;
    board->schedule("clock", [&](float) { ++boardTicks; });
    board->runAction(eng::MoveBy::create(1.0, {60, 0}));
    tile->runAction(eng::MoveBy::create(1.0, {60, 0}));
    frames(10);
    board->pauseSchedulerAndActions();
    frames(10);
    EXPECT_EQ(boardTicks, 10);
    EXPECT_FLOAT_EQ(board->getPositionX(), 10);
    // After 20 frames the tile has moved 20 in its parent's space, while the paused board stopped
    // at 10.
    EXPECT_FLOAT_EQ(tile->getPositionX(), 20);  // children keep going
    board->resumeSchedulerAndActions();
    frames(10);
    EXPECT_EQ(boardTicks, 20);
    EXPECT_FLOAT_EQ(board->getPositionX(), 20);
}

TEST_F(DirectorTest, StoppedAnimationLetsNoTimePass) {
    eng::Node* n = eng::Node::create();
    scene->addChild(n);
    int ticks = 0;
    n->schedule("t", [&](float) { ++ticks; });
    director()->stopAnimation();
    frames(20);
    EXPECT_EQ(ticks, 0);
    EXPECT_DOUBLE_EQ(runtime->gameTime(), 0);
    director()->startAnimation();
    // The 20 stopped frames leave no backlog: one frame after the start gives one tick.
    frames(1);
    EXPECT_EQ(ticks, 1);
}

// Notes the step each drawn frame came from.
struct CountingRenderer : eng::Renderer {
    std::vector<unsigned long long> drawn;
    int draws() const { return int(drawn.size()); }
    void uploadTexture(uint32_t, const eng::Image&) override {}
    void uploadTextureRegion(uint32_t, int, int, int, int, const uint8_t*) override {}
    void destroyTexture(uint32_t) override {}
    void drawFrame(const eng::RenderList&, eng::Size, eng::Size) override {
        drawn.push_back(eng::Director::get()->frameCount());
    }
};

// The host's display frames: the fixed steps the time covers, then one draw.
TEST_F(DirectorTest, FrameCallbackRunsFixedStepsAndDrawsOnce) {
    CountingRenderer renderer;
    director()->setRenderer(&renderer);
    const double dt = director()->getAnimationInterval();
    EXPECT_EQ(eng::frame(5.0), 1);  // the first frame is one step, whatever time is given
    EXPECT_EQ(eng::frame(dt / 2), 0);
    EXPECT_EQ(eng::frame(dt / 2), 1);
    // Steps so far are 1 + 0 + 1 + 3 = 5, spread over three calls that stepped, hence three draws
    // with the last at frame 5.
    EXPECT_EQ(eng::frame(3 * dt), 3);
    EXPECT_EQ(renderer.draws(), 3);  // once per frame that stepped, not per step
    EXPECT_EQ(renderer.drawn.back(), 5u);
    EXPECT_TRUE(director()->newestDrawn());
    EXPECT_EQ(eng::frame(100.0), 4);  // a long stall runs a few steps only
    EXPECT_EQ(eng::frame(dt), 1);     // and the rest of it is dropped
    EXPECT_EQ(eng::frame(-1.0), 0);   // a clock that went back
    director()->stopAnimation();
    EXPECT_EQ(eng::frame(dt), 0);
    director()->startAnimation();
    EXPECT_EQ(eng::frame(50.0), 1);  // the time stopped did not count
    director()->setRenderer(nullptr);
}

// Steps run faster than shown: none is drawn until the host shows the newest.
TEST_F(DirectorTest, FramesForLaterAreDrawnWhenTheHostShowsTheNewest) {
    EXPECT_FALSE(director()->drawNewest());  // no renderer, nothing to draw into
    CountingRenderer renderer;
    director()->setRenderer(&renderer);
    const double dt = director()->getAnimationInterval();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(eng::frame(dt, eng::FrameDraw::Later), 1);
    EXPECT_EQ(renderer.draws(), 0);
    EXPECT_FALSE(director()->newestDrawn());
    EXPECT_TRUE(director()->drawNewest());
    EXPECT_TRUE(director()->newestDrawn());
    // Five steps were run but one draw was made, and it shows step 5; steps 1 to 4 are not drawn
    // afterwards.
    EXPECT_EQ(renderer.drawn, (std::vector<unsigned long long>{5}));
    // Again, as for a screenshot: the same frame.
    EXPECT_TRUE(director()->drawNewest());
    EXPECT_EQ(eng::frame(dt), 1);
    EXPECT_EQ(renderer.drawn, (std::vector<unsigned long long>{5, 5, 6}));
    // The renderer lives on this test's stack, so the director must let go of it before it is
    // destroyed.
    director()->setRenderer(nullptr);
}

TEST_F(DirectorTest, EndIsReportedAndStopsFrames) {
    std::vector<eng::DirectorEvent> events;
    director()->setEventListener([&](eng::DirectorEvent e) { events.push_back(e); });
    // Pausing first puts a known event ahead of End, so the final comparison checks order as well
    // as content.
    director()->pause();
    director()->end();
    const auto f = director()->frameCount();
    frames(5);
    EXPECT_EQ(director()->frameCount(), f);
    EXPECT_EQ(events, (std::vector<eng::DirectorEvent>{eng::DirectorEvent::Pause, eng::DirectorEvent::End}));
}

}  // namespace
