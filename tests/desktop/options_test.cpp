// The desktop player's command line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop_player/desktop_options.h"
#include "desktop_player/desktop_player.h"

namespace {

using df::desktop::parseOptions;

// Options are read in order, and each --at gives its time to the --screenshot before it, so the
// second pair must come back as index 1 with b.png and 19.
TEST(DesktopOptions, FrameScaleAndScreenshotPairs) {
    const auto r = parseOptions({"--frame", "720x1280", "--scale", "0.5", "--screenshot", "a.png", "--at", "7.5",
                                 "--screenshot", "b.png", "--at", "19", "--script", "s.txt", "--clock", "1700000123"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.frameWidth, 720);
    EXPECT_EQ(r.options.frameHeight, 1280);
    EXPECT_FLOAT_EQ(r.options.scale, 0.5f);
    // The assertion stops the test here if the count is wrong, since the next lines index element
    // 1.
    ASSERT_EQ(r.options.screenshots.size(), 2u);
    EXPECT_EQ(r.options.screenshots[1].file, "b.png");
    EXPECT_DOUBLE_EQ(r.options.screenshots[1].at, 19.0);
    EXPECT_EQ(r.options.scriptFile, "s.txt");
    EXPECT_EQ(r.options.clockStart, 1700000123);
}

// An empty argument list is valid, and a clock that was not given must test as false.
TEST(DesktopOptions, DefaultsArePhoneSizedAndInteractive) {
    const auto r = parseOptions({});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.options.frameWidth, 480);
    EXPECT_EQ(r.options.frameHeight, 800);
    EXPECT_FLOAT_EQ(r.options.scale, 1.0f);
    EXPECT_TRUE(r.options.screenshots.empty());
    EXPECT_FALSE(r.options.clockStart);
}

// Each row pairs a command line with a piece of text that its error has to contain, so wording may
// change as long as the option at fault is still named. In the row with two screenshots and one
// --at, the time goes to b.png and a.png is the one left without. --script is refused by itself
// here, while the first test accepts it next to screenshots and a clock.
TEST(DesktopOptions, BadLinesNameTheProblem) {
    const struct {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--frame", "480"}, "--frame"},
        {{"--frame", "480x0"}, "--frame"},
        {{"--frame", "480x800x2"}, "--frame"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale"}, "needs a value"},
        {{"--at", "3"}, "--at must follow"},
        {{"--screenshot", "a.png"}, "has no --at"},
        {{"--screenshot", "a.png", "--screenshot", "b.png", "--at", "1"}, "has no --at"},
        {{"--screenshot", "a.png", "--at", "-1"}, "--at"},
        {{"--script", "s.txt"}, "--script"},
        {{"--record", "r.txt", "--screenshot", "a.png", "--at", "1"}, "--record"},
        {{"--fullscreen"}, "unknown option"},
    };
    for (const auto& c : cases) {
        const auto r = parseOptions(c.args);
        // No row is empty, so the first argument can label a failure.
        EXPECT_FALSE(r.ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

TEST(DesktopOptions, DataFolderFollowsXdgThenHome) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may not survive the setenv below.
    const std::string savedXdg = xdg ? xdg : "";
    setenv("XDG_DATA_HOME", "/srv/share", 1);
    EXPECT_EQ(df::desktop::defaultDataDir(), "/srv/share/drummelfoss");
    unsetenv("XDG_DATA_HOME");
    // Without HOME there is no expected path to build, so the fallback is checked only when it is
    // set.
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(df::desktop::defaultDataDir(), std::string(home) + "/.local/share/drummelfoss");
    }
    // Here the old pointer only tells whether the variable existed. If it did not, the unsetenv
    // above has already put things back.
    if (xdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

// The return value shows which way runDesktop left: 0 after printing help, 2 for a command line it
// could not parse.
TEST(DesktopOptions, HelpAndBadLinesNeverOpenAWindow) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = old ? old : "";
    // A window would fail with this driver; these must return before trying.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // argv is an array of char*, so the arguments are writable arrays and not string literals. The
    // counts passed below leave out the closing nullptr.
    char prog[] = "drummelfoss", help[] = "--help", bad[] = "--frame", badValue[] = "wide";
    char* helpArgv[] = {prog, help, nullptr};
    char* badArgv[] = {prog, bad, badValue, nullptr};
    EXPECT_EQ(df::desktop::runDesktop(2, helpArgv), 0);
    EXPECT_EQ(df::desktop::runDesktop(3, badArgv), 2);
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
