// A round on every device frame of docs/frames.txt: the board on its painted frame, the clock
// bar and the HUD with it, nothing off-screen or overlapping, and the clock bar falling.
#include <algorithm>
#include <cmath>
#include <string>

#include "eng/file_utils.h"
#include "eng/image.h"

#include "board_fixture.h"
#include "eng/label.h"
#include "eng/menu.h"
#include "eng/progress_timer.h"
#include "frames_fixture.h"
#include "ui/screen_layout.h"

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
            if (i > 0) {
                EXPECT_GE(parts[i].r.minY(), frame.maxY()) << parts[i].name;
            }
            if (i > 1) {
                EXPECT_GE(parts[i].r.minY(), bar.maxY()) << parts[i].name;
            }
            // A landscape window is shorter than the board: only its middle can show.
            if (!f.landscape()) {
                EXPECT_TRUE(inside(parts[i].r, window)) << parts[i].name << " " << str(parts[i].r);
            }
        }
        if (!f.landscape()) {
            EXPECT_TRUE(inside(tiles, window)) << str(tiles);
        }

        // The clock bar falls on every frame.
        ticks(3);
        EXPECT_FLOAT_EQ(b->timerBar->getPercentage(), 100 - 3 * 1.6666666f);
    }
}

// The relative luminance of an sRGB colour, 0 to 1.
double luminance(double r, double g, double b) {
    auto lin = [](double c) {
        c /= 255;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

eng::Image picture(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(eng::FileUtils::get()->readBytes(name, bytes)) << name;
    eng::DecodeResult r = eng::decodeImage(bytes.data(), bytes.size());
    EXPECT_TRUE(r.ok()) << name << ": " << r.error;
    return r.image;
}

// The insane-bonus indicator blinks 5.5 times a second. On every frame its drawn part lies off
// the board, its frame, the clock bar and the HUD, and stays under the area the three-flashes
// guideline allows (0.006 steradians: 5.4 cm2 seen from 30 cm, about 6700 square points on a
// 13.6 cm wide 800x1280 tablet, the largest points). Dim against the sky behind it, it changes
// the relative luminance by a tenth or more (a flash) only where it hides a star: on less than
// a hundredth of that area.
TEST_F(FrameLayoutTest, TheInsaneIndicatorBlinksSmallDimAndOffTheBoard) {
    constexpr float kGuidelineArea = 6700;
    for (const DeviceFrame& f : deviceFrames()) {
        if (f.landscape()) continue;
        SCOPED_TRACE(f.name());
        startRound(f.w, f.h);
        InGameMainLayer* b = board();
        const eng::Size win = director()->getWinSize();
        const float scale = director()->getContentScaleFactor();
        const eng::Image badge = picture(b->insaneIndicator->imageName());
        const eng::Image back = picture(b->background->imageName());
        const eng::Rect at = b->insaneIndicator->getWorldBoundingBox();
        const eng::Rect bg = b->background->getWorldBoundingBox();

        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        int flashing = 0;
        for (int py = 0; py < badge.height; ++py) {
            for (int px = 0; px < badge.width; ++px) {
                const uint8_t* p = &badge.rgba[size_t(py * badge.width + px) * 4];
                if (p[3] < 8) continue;
                const float x = at.minX() + (px + 0.5f) / scale, y = at.maxY() - (py + 0.5f) / scale;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                const int bx = int((x - bg.minX()) * scale), by = int((bg.maxY() - y) * scale);
                ASSERT_TRUE(bx >= 0 && by >= 0 && bx < back.width && by < back.height);
                const uint8_t* q = &back.rgba[size_t(by * back.width + bx) * 4];
                const double a = p[3] / 255.0;
                const double on =
                    luminance(a * p[0] + (1 - a) * q[0], a * p[1] + (1 - a) * q[1], a * p[2] + (1 - a) * q[2]);
                if (std::abs(on - luminance(q[0], q[1], q[2])) >= 0.1) ++flashing;
            }
        }
        EXPECT_LT(flashing / (scale * scale), kGuidelineArea / 100) << "square points that flash";
        const eng::Rect drawn(x0, y0, x1 - x0, y1 - y0);
        EXPECT_LT(drawn.size.width * drawn.size.height, kGuidelineArea) << str(drawn);
        EXPECT_TRUE(inside(drawn, eng::Rect(0, 0, win.width, win.height))) << str(drawn);
        EXPECT_FALSE(overlap(drawn, grown(visibleTiles(), 12))) << str(drawn);
        EXPECT_FALSE(overlap(drawn, b->timerBarBack->getWorldBoundingBox())) << str(drawn);
        EXPECT_FALSE(overlap(drawn, boardChild("ingame_score_bg.png")->getWorldBoundingBox())) << str(drawn);
        EXPECT_FALSE(overlap(drawn, b->pauseMenu->getChildren().front()->getWorldBoundingBox())) << str(drawn);
    }
}

}  // namespace
