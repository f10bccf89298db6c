// A round on every device frame of docs/frames.txt: the board on its painted frame, the clock
// bar and the HUD with it, nothing off-screen or overlapping, and the clock bar falling.
#include <algorithm>

#include "board_fixture.h"
#include "eng/label.h"
#include "eng/menu.h"
#include "eng/progress_timer.h"
#include "frames_fixture.h"
#include "shell/screen_layout.h"

namespace {

class FrameLayoutTest : public BoardTest {
protected:
    eng::Node* boardChild(const std::string& image) {
        for (eng::Node* n : board()->getChildren()) {
            if (n->imageName() == image) return n;
        }
        return nullptr;
    }
    eng::Rect visibleTiles() {
        eng::Rect all = tile(0, 0)->getWorldBoundingBox();
        for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
            for (int r = 0; r < InGameMainLayer::kVisibleRows; ++r) {
                const eng::Rect t = tile(c, r)->getWorldBoundingBox();
                const float x0 = std::min(all.minX(), t.minX()), y0 = std::min(all.minY(), t.minY());
                const float x1 = std::max(all.maxX(), t.maxX()), y1 = std::max(all.maxY(), t.maxY());
                all = eng::Rect(x0, y0, x1 - x0, y1 - y0);
            }
        }
        return all;
    }
};

TEST_F(FrameLayoutTest, BoardFrameClockBarAndHudSitTogetherOnEveryFrame) {
    const std::vector<DeviceFrame> frames = deviceFrames();
    ASSERT_GE(frames.size(), 20u);
    for (const DeviceFrame& f : frames) {
        SCOPED_TRACE(f.name());
        startRound(f.w, f.h);
        InGameMainLayer* b = board();
        const eng::Size win = director()->getWinSize();
        const eng::Rect window(0, 0, win.width, win.height);

        // The tiles lie on the cells painted in the background, give or take the pixel
        // rounding of a tile (55 points are 92 pixels, 55.2 points, in the 800-wide set); on
        // 320x480 and 800x1280 the listed offsets leave them up to 5 points under the cells.
        const nlohmann::json bg = pictureEntry(b->background->imageName());
        ASSERT_TRUE(bg.contains("params")) << b->background->imageName();
        const nlohmann::json& p = bg["params"];
        const float cell = p["cell"], rim = p["rim"];
        const float cols = p["cols"], rows = p["rows"];
        // The lattice is given in the design window, which is centred in the picture.
        const eng::Rect picture = b->background->getWorldBoundingBox();
        const float windowTop = (float(bg["size"][1]) - float(p["frame"])) / 2;
        const eng::Rect painted(picture.minX() + float(p["lattice"][0]),
                                picture.maxY() - windowTop - float(p["lattice"][1]) - rows * cell, cols * cell,
                                rows * cell);
        const eng::Rect tiles = visibleTiles();
        const float slack = screen_layout::isListedFrame({float(f.w), float(f.h)}) ? 5.5f : 2.0f;
        EXPECT_NEAR(tiles.minX(), painted.minX(), slack);
        EXPECT_NEAR(tiles.maxX(), painted.maxX(), slack);
        EXPECT_NEAR(tiles.minY(), painted.minY(), slack);
        EXPECT_NEAR(tiles.maxY(), painted.maxY(), slack);

        const eng::Rect frame = grown(painted, rim);
        const eng::Rect bar = b->timerBarBack->getWorldBoundingBox();
        ASSERT_NE(boardChild("ingame_score_bg.png"), nullptr);
        const eng::Rect plate = boardChild("ingame_score_bg.png")->getWorldBoundingBox();
        const eng::Rect label = b->scoreLabel->getWorldBoundingBox();
        ASSERT_FALSE(b->pauseMenu->getChildren().empty());
        const eng::Rect pause = b->pauseMenu->getChildren().front()->getWorldBoundingBox();

        EXPECT_TRUE(inside(label, plate)) << "label " << str(label) << " plate " << str(plate);
        const struct {
            const char* name;
            eng::Rect r;
        } parts[] = {{"frame", frame}, {"clock bar", bar}, {"score box", plate}, {"pause button", pause}};
        for (size_t i = 0; i < std::size(parts); ++i) {
            for (size_t j = i + 1; j < std::size(parts); ++j) {
                EXPECT_FALSE(overlap(parts[i].r, parts[j].r))
                    << parts[i].name << " " << str(parts[i].r) << " and " << parts[j].name << " " << str(parts[j].r);
            }
            // From the bottom up: frame, bar, HUD.
            if (i > 0) EXPECT_GE(parts[i].r.minY(), frame.maxY()) << parts[i].name;
            if (i > 1) EXPECT_GE(parts[i].r.minY(), bar.maxY()) << parts[i].name;
            // A landscape window is shorter than the board: only its middle can show.
            if (!f.landscape()) EXPECT_TRUE(inside(parts[i].r, window)) << parts[i].name << " " << str(parts[i].r);
        }
        if (!f.landscape()) EXPECT_TRUE(inside(tiles, window)) << str(tiles);

        // The clock bar falls on every frame.
        ticks(3);
        EXPECT_FLOAT_EQ(b->timerBar->getPercentage(), 100 - 3 * 1.6666666f);
    }
}

}  // namespace
