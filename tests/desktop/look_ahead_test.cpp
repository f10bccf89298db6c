// Looking ahead changes when pictures are decoded and uploaded, never what is drawn: the
// desktop player's screenshots of a round are the same, pixel for pixel, with it and
// without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_player/desktop_player.h"
#include "eng/context.h"
#include "eng/image.h"
#include "run_desktop.h"

namespace {

namespace fs = std::filesystem;

std::string assetsRoot() {
    const char* a = std::getenv("DF_ASSETS");
    return a ? a : "";
}

// The boot (logo, its fade, the splash), the menu, Play, the tip, a chain and its bursts,
// the round's end with its fireworks, the result screen.
constexpr const char* kScript = "start\nadvance 7.5\ntap 240 362\nadvance 8\ndrag 77 420 132 420 132 475 187 475\n";
const std::vector<std::string> kTimes = {"0", "2.5", "4", "7", "7.5", "10.5", "12", "15.9", "30", "79", "86"};

eng::Image readPng(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    eng::DecodeResult d = eng::decodePng(bytes.data(), bytes.size());
    return d.image;
}

class LookAheadTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override {
        eng::setLookingAhead(true);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Screenshots at kTimes into `sub`; the player's exit status.
    int shoot(const std::string& frame, const std::string& sub, bool ahead) {
        eng::setLookingAhead(ahead);
        fs::create_directories(dir_ / sub);
        std::ofstream(dir_ / "round.script") << kScript;
        std::vector<std::string> args = {"--assets", assetsRoot(), "--data",   (dir_ / sub / "data").string(),
                                         "--frame",  frame,        "--script", (dir_ / "round.script").string()};
        for (const std::string& t : kTimes) {
            args.push_back("--screenshot");
            args.push_back((dir_ / sub / (t + ".png")).string());
            args.push_back("--at");
            args.push_back(t);
        }
        return runDesktopWith(args);
    }
    fs::path dir_ = [] {
        std::string t = (fs::temp_directory_path() / "df-look-ahead-XXXXXX").string();
        return fs::path(mkdtemp(t.data()) ? t : "/tmp/df-look-ahead");
    }();
};

TEST_P(LookAheadTest, ScreenshotsAreTheSameWithAndWithoutIt) {
    if (assetsRoot().empty()) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    const std::string frame = GetParam();
    const int rc = shoot(frame, "ahead", true);
    if (rc == df::desktop::kExitNoDisplay) GTEST_SKIP() << "no display or GLES 2 context can be made here";
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(shoot(frame, "plain", false), 0);
    for (const std::string& t : kTimes) {
        SCOPED_TRACE(frame + " at " + t + " s");
        const eng::Image a = readPng(dir_ / "ahead" / (t + ".png"));
        const eng::Image p = readPng(dir_ / "plain" / (t + ".png"));
        ASSERT_GT(a.width, 0);
        EXPECT_EQ(a.width, p.width);
        EXPECT_EQ(a.height, p.height);
        EXPECT_TRUE(a.rgba == p.rgba);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, LookAheadTest, ::testing::Values("480x800", "1080x1920"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
