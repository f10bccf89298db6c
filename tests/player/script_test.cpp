// The headless player's script and command line: what parses, what is refused and where.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/host_calls.h"
#include "df_headless/runtime.h"
#include "headless_player/headless_options.h"
#include "script/script.h"
#include "script/script_check.h"
#include "script/script_recorder.h"

using namespace df::player;

namespace {

Command parseOk(const std::string& line) {
    LineResult r = parseLine(line, 1);
    EXPECT_FALSE(r.error) << line << " -> " << (r.error ? r.error->text() : "");
    EXPECT_TRUE(r.command) << line;
    return r.command ? *r.command : Command{};
}

// Checks the script language from single lines up to whole scripts, then the photo check, the
// player's options and the recorder that writes scripts. A line yields a command, an error, or
// neither when it is blank or a comment; a script yields numbered commands up to its first error.
// This helper parses one line and takes out the expected kind of command, giving a default one
// after a failed expectation so that the test goes on. The fixture further down adds real files,
// because checking a script also opens its photos.
template <class T>
T as(const std::string& line) {
    Command c = parseOk(line);
    const T* t = std::get_if<T>(&c.body);
    EXPECT_NE(t, nullptr) << line;
    return t ? *t : T{};
}

}  // namespace

TEST(Script, CommandsAndTheirArguments) {
    EXPECT_DOUBLE_EQ(as<cmd::Advance>("advance 7.1").seconds, 7.1);
    EXPECT_EQ(as<cmd::Frames>("frames 12").count, 12);
    const cmd::Touch down = as<cmd::Touch>("down 240 362.5");
    EXPECT_EQ(down.phase, cmd::Phase::Down);
    EXPECT_FLOAT_EQ(down.point.x, 240);
    EXPECT_FLOAT_EQ(down.point.y, 362.5);
    EXPECT_EQ(as<cmd::Touch>("move -3 4").phase, cmd::Phase::Move);
    EXPECT_EQ(as<cmd::Touch>("up 1 2").phase, cmd::Phase::Up);
    // The finger is an optional third argument, and leaving it out means finger 0.
    EXPECT_EQ(down.finger, 0);
    const cmd::Touch second = as<cmd::Touch>("move 5 6 1");
    EXPECT_EQ(second.finger, 1);
    EXPECT_FLOAT_EQ(second.point.y, 6);
    EXPECT_EQ(as<cmd::Touch>("up 1 2 9").finger, 9);
    const cmd::Drag drag = as<cmd::Drag>("drag 1 2 3 4 5 6");
    // Six numbers pair up into three points, so points[2] is made of the fifth and sixth, 5 and 6.
    ASSERT_EQ(drag.points.size(), 3u);
    EXPECT_FLOAT_EQ(drag.points[2].x, 5);
    EXPECT_FLOAT_EQ(drag.points[2].y, 6);
    EXPECT_FLOAT_EQ(as<cmd::Tap>("tap 433 754").point.y, 754);
    EXPECT_EQ(as<cmd::HostVersion>("host getVersion 3").version, 3);
    EXPECT_FALSE(as<cmd::HostReachable>("host isInternetReachable 0").reachable);
    EXPECT_EQ(as<cmd::HostTime>("host getTime 1700000123").time, 1700000123);
    for (const char* method : {"showVServe", "goToRate", "fb_CheckSession", "sendFlurryEvent", "isInternetReachable",
                               "getVersion", "getTime"})
        EXPECT_EQ(as<cmd::HostMissing>(std::string("host-missing ") + method).method, method);
    const struct {
        const char* line;
        cmd::BonusSwitch which;
        bool on;
    } bonuses[] = {{"bonus timer off", cmd::BonusSwitch::Timer, false},
                   {"bonus splash on", cmd::BonusSwitch::Splash, true},
                   {"bonus star on", cmd::BonusSwitch::Star, true},
                   {"bonus remover on", cmd::BonusSwitch::Remover, true},
                   {"bonus remover off", cmd::BonusSwitch::Remover, false}};
    for (const auto& b : bonuses) {
        const cmd::Bonus parsed = as<cmd::Bonus>(b.line);
        EXPECT_EQ(parsed.which, b.which) << b.line;
        EXPECT_EQ(parsed.on, b.on) << b.line;
    }
    const cmd::NativeAdd add = as<cmd::NativeAdd>("native nativeAdd 2 -5");
    // 2 + -5 = -3 holds only if the minus sign is read as part of the second number.
    EXPECT_EQ(add.a + add.b, -3);
    EXPECT_EQ(as<cmd::NativeCount>("native nativeGetcountLayer 0").count, 0);
    const cmd::NativeFriendData data = as<cmd::NativeFriendData>("native nativeFbFriendData 2 Bo 77 - 10 40 30 -1");
    EXPECT_EQ(data.rank, 2);
    // A lone dash stands for no photo and is stored as an empty name. An empty quoted text in that
    // place is refused instead, as the malformed cases below show.
    EXPECT_EQ(data.photoFile, "");
    EXPECT_EQ(data.length, 10);
    EXPECT_EQ(data.width, 40);
    EXPECT_EQ(data.height, 30);
    EXPECT_EQ(data.flag, -1);
    EXPECT_EQ(as<cmd::NativeFriendData>("native nativeFbFriendData 1 A 1 photos/a.jpg 5 1 1 0").photoFile,
              "photos/a.jpg");
    EXPECT_EQ(as<cmd::Open>("open AboutLayer").screen, cmd::Screen::AboutLayer);
    EXPECT_EQ(as<cmd::Open>("open FacebookLeaderboard").screen, cmd::Screen::FacebookLeaderboard);
    for (const char* plain : {"start", "back", "background", "foreground", "dump", "tree"})
        EXPECT_TRUE(parseLine(plain, 1).command) << plain;
}

TEST(Script, QuotedTexts) {
    // The raw string shows the line just as a script would hold it. Inside quotes a backslash
    // escapes a quote or another backslash, and # is plain text instead of the start of a comment.
    const cmd::NativeFriendInfo f =
        as<cmd::NativeFriendInfo>(R"(native nativeFbFriendInfo 1 "Ann \"Ace\" Lee" "1\\2 # 3")");
    EXPECT_EQ(f.name, "Ann \"Ace\" Lee");
    EXPECT_EQ(f.score, "1\\2 # 3");
    // Empty quoted texts still count as arguments; if they were dropped, the line would be two
    // short.
    const cmd::NativeFriendInfo empty = as<cmd::NativeFriendInfo>(R"(native nativeFbFriendInfo 3 "" "")");
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.score, "");
    EXPECT_EQ(as<cmd::NativeFriendInfo>("native nativeFbFriendInfo 1 Émile 9").name, "Émile");
}

TEST(Script, CommentsAndBlankLines) {
    // These give neither a command nor an error, so a caller has to test for both. The lone
    // carriage return is what a blank line of a CRLF file leaves once the newline is taken off.
    for (const char* nothing : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
        LineResult r = parseLine(nothing, 4);
        EXPECT_FALSE(r.command) << nothing;
        EXPECT_FALSE(r.error) << nothing;
    }
    EXPECT_EQ(as<cmd::Tap>("tap 10 20   # the Play button").point.x, 10);
    EXPECT_EQ(as<cmd::Frames>("frames 3#no space needed").count, 3);

    std::istringstream in("# boot\n\nstart\r\nadvance 7.1  # to the menu\n   \ndump\n");
    ScriptResult s = parseScript(in);
    ASSERT_FALSE(s.error);
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_EQ(s.commands[1].line, 4);
    EXPECT_EQ(s.commands[2].line, 6);
}

TEST(Script, MalformedLinesNameTheLineAndTheProblem) {
    // Each row pairs a bad line with a fragment its message must contain, so the rest of the
    // wording may change freely. Changing one of these fragments in the parser means changing it
    // here too.
    const struct {
        const char* line;
        const char* mentions;
    } cases[] = {
        {"jump 1", "unknown command 'jump'"},
        {"Start", "unknown command 'Start'"},
        {"start now", "takes 0 arguments"},
        {"advance", "takes 1 argument"},
        {"advance soon", "SECONDS must be a number"},
        {"advance -1", "SECONDS must lie in"},
        {"advance 1e3", "SECONDS must be a number"},
        {"advance nan", "SECONDS must be a number"},
        {"advance 100000", "SECONDS must lie in"},
        {"frames 1.5", "N must be a whole number"},
        {"frames -2", "N must lie in"},
        {"frames 99999999999999999999", "N must lie in"},
        {"down 1", "takes 2 or 3 arguments"},
        {"move 1 2 3 4", "takes 2 or 3 arguments"},
        {"up 1 2 10", "FINGER must lie in 0..9"},
        {"down 1 2 -1", "FINGER must lie in 0..9"},
        {"down 1 2 one", "FINGER must be a whole number"},
        {"up x 2", "X must be a number"},
        {"tap 1 inf", "Y must be a number"},
        {"drag 1 2", "two or more points"},
        {"drag 1 2 3 4 5", "two or more points"},
        {"drag 1 2 3 four", "Y must be a number"},
        {"back 1", "takes 0 arguments"},
        {"host getVersion", "takes 2 arguments"},
        {"host getVersion one", "N must be a whole number"},
        {"host isInternetReachable 2", "the answer must lie in 0..1"},
        {"host showVServe 1", "no query 'showVServe'"},
        {"host-missing", "takes 1 argument"},
        {"host-missing getversion", "no host method 'getversion' (showVServe, goToRate, fb_CheckSession"},
        {"host-missing showvserve", "no host method 'showvserve'"},
        {"host-missing nativeAdd", "no host method 'nativeAdd'"},
        {"host-missing getVersion getTime", "takes 1 argument"},
        {"bonus", "takes 2 arguments"},
        {"bonus star", "takes 2 arguments"},
        {"bonus star on now", "takes 2 arguments"},
        {"bonus stars on", "no switch 'stars'"},
        {"bonus destroyer on", "no switch 'destroyer'"},
        {"bonus Star on", "no switch 'Star'"},
        {"bonus star yes", "the switch is on or off, got 'yes'"},
        {"bonus star 1", "the switch is on or off, got '1'"},
        {"native", "names no native method"},
        {"native nativeSub 1 2", "no native method 'nativeSub'"},
        {"native nativeAdd 1", "nativeAdd takes 2 arguments"},
        {"native nativeAdd 1 3000000000", "B must lie in"},
        {"native nativeFbFriendInfo one A B", "RANK must be a whole number"},
        {"native nativeFbFriendData 1 A B - 1 2 3", "nativeFbFriendData takes 8 arguments"},
        {"native nativeFbFriendData 1 A B \"\" 1 2 3 4", "PHOTOFILE is empty"},
        {"open MenuLayer", "no screen 'MenuLayer'"},
        {"open", "takes 1 argument"},
        {"dump all", "takes 0 arguments"},
        {"native nativeFbFriendInfo 1 \"Ann 2", "unterminated quoted text"},
        {"native nativeFbFriendInfo 1 \"Ann\\n\" 2", "unknown escape \\n"},
        {"native nativeFbFriendInfo 1 \"Ann\"x 2", "followed by a space"},
        {"native nativeFbFriendInfo 1 An\"n 2", "a quote inside a word"},
    };
    for (const auto& c : cases) {
        LineResult r = parseLine(c.line, 17);
        ASSERT_TRUE(r.error) << c.line;
        EXPECT_FALSE(r.command) << c.line;
        const std::string text = r.error->text();
        // Finding the prefix at position 0 proves the message opens with the line number that was
        // passed in, here 17.
        EXPECT_EQ(text.rfind("line 17: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.mentions), std::string::npos) << c.line << " -> " << text;
    }
}

TEST(Script, AWholeScriptStopsAtItsFirstBadLine) {
    std::istringstream in("start\n# fine\nadvance 1\ntap 1\nfrobnicate\n");
    ScriptResult s = parseScript(in);
    ASSERT_TRUE(s.error);
    EXPECT_EQ(s.error->line, 4);
    EXPECT_EQ(s.error->text().rfind("line 4: tap:", 0), 0u) << s.error->text();
}

// The browser build parses the script's text; a stream of the same text gives the same.
TEST(Script, TheTextParsesAsAStreamOfItDoes) {
    // The rows cover a missing last newline, CRLF endings, blank lines in the middle, and errors
    // both before the end and on an unterminated last line.
    const struct {
        const char* text;
        size_t commands;
        int lastLine;  // of the last command, or of the error
        bool error;
    } cases[] = {
        {"", 0, 0, false},
        {"\n", 0, 0, false},
        {"start", 1, 1, false},
        {"start\n", 1, 1, false},
        {"start\n\n\nadvance 1", 2, 4, false},
        {"# boot\r\nstart\r\nadvance 7.1\r\n", 2, 3, false},
        {"start\nadvance 1\ntap 1\ndump\n", 2, 3, true},
        {"start\nfrobnicate", 1, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        std::istringstream in(c.text);
        const ScriptResult streamed = parseScript(in);
        const ScriptResult text = parseScriptText(c.text);
        ASSERT_EQ(text.commands.size(), c.commands);
        ASSERT_EQ(streamed.commands.size(), c.commands);
        for (size_t i = 0; i < c.commands; ++i) EXPECT_EQ(text.commands[i].line, streamed.commands[i].line);
        // These have to stop the test on a mismatch, because the branch below reads the error's
        // text and line from both results.
        ASSERT_EQ(bool(text.error), c.error);
        ASSERT_EQ(bool(streamed.error), c.error);
        if (c.error) {
            EXPECT_EQ(text.error->text(), streamed.error->text());
            EXPECT_EQ(text.error->line, c.lastLine);
        } else if (c.commands) {
            EXPECT_EQ(text.commands.back().line, c.lastLine);
        }
    }
}

TEST(Script, HostMissingNamesExactlyTheMethodsTheGameCalls) {
    std::string dir = (std::filesystem::temp_directory_path() / "df-host-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    {
        // The block destroys the runtime before its data folder is removed.
        df::headless::Runtime rt({480, 800, 1700000000, "", dir});
        std::vector<std::string> called;
        // The listener collects the names as the host hears them, so the test takes them from the
        // game's own calls and not from a second list written out here.
        rt.host().listener = [&](const df::headless::HostCall& c) { called.push_back(c.method); };
        const auto callEach = [] {
            host_calls::showVServe("showvserve");
            host_calls::goToRate();
            host_calls::fb_CheckSession("I just scored 0 points");
            host_calls::sendFlurryEvent("0 to 50000");
            host_calls::isInternetReachable();
            host_calls::getVersion();
            host_calls::getTime();
        };
        callEach();
        ASSERT_EQ(called.size(), 7u);
        for (const std::string& method : called) {
            EXPECT_TRUE(isHostMethod(method)) << method;
            const cmd::HostMissing missing = as<cmd::HostMissing>("host-missing " + method);
            // Each name goes through the parser before it is taken away, which ties the word a
            // script may use to the name the host really looks up. A name spelled differently in
            // the two places would fail here or be called again below.
            rt.host().missing.insert(missing.method);
        }
        // With all seven names taken away, a second round must add nothing, so the count stays at
        // 7 and does not reach 14.
        callEach();
        EXPECT_EQ(called.size(), 7u) << "every method a script named missing is skipped";
    }
    std::filesystem::remove_all(dir);
}

// Gives each test a folder of its own with one readable photo and one thing that only looks like a
// photo. check() feeds a text to the checker with that folder as the base for relative photo
// names; no value returned means the script is sound. Passing a vector also hands back the parsed
// commands.
class ScriptCheck : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "df-check-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The text is exactly 12 bytes, the length the scripts below give for photo.bin, along
        // with a size of 4 by 3.
        std::ofstream(dir / "photo.bin") << "twelve bytes";
        // A directory under a photo's name: it exists, so a test for existence alone would accept
        // it, yet it can't be read as a file.
        std::filesystem::create_directory(dir / "folder.jpg");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::optional<ScriptError> check(const std::string& text, std::vector<Command>* keep = nullptr) {
        std::istringstream in(text);
        return checkScript(in, dir, keep);
    }
    std::filesystem::path dir;
};

TEST_F(ScriptCheck, ASoundScriptPassesAndCanBeKept) {
    const std::string text =
        "start\n# a comment\nnative nativeFbFriendData 1 Bo 9 photo.bin 12 4 3 0\n"
        "native nativeFbFriendData 2 Al 8 - 0 0 0 -1\nbonus star on\ndump\n";
    EXPECT_FALSE(check(text));
    std::vector<Command> kept;
    EXPECT_FALSE(check(text, &kept));
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[1].line, 3);
    EXPECT_EQ(kept.back().line, 6);
}

TEST_F(ScriptCheck, TheFirstBadLineOrUnreadablePhotoIsNamed) {
    const struct {
        const char* text;
        int line;
        const char* mentions;
    } cases[] = {
        {"start\nadvance 1\nhost-missing getversion\n", 3, "no host method 'getversion'"},
        {"start\nnative nativeFbFriendData 1 Bo 9 missing.jpg 4 1 1 0\ntap 1\n", 2, "cannot read the photo file"},
        {"start\ndump\ndump\nnative nativeFbFriendData 1 Bo 9 folder.jpg 4 1 1 0\n", 4, "folder.jpg"},
        {"native nativeFbFriendData 1 Bo 9 photo.bin 12 4 3 0\nfrobnicate\n", 2, "unknown command 'frobnicate'"},
    };
    for (const auto& c : cases) {
        std::vector<Command> kept;
        const std::optional<ScriptError> e = check(c.text, &kept);
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->line, c.line) << c.text;
        EXPECT_NE(e->text().find(c.mentions), std::string::npos) << e->text();
    }
    const std::optional<ScriptError> missing = check("native nativeFbFriendData 1 Bo 9 missing.jpg 4 1 1 0\n");
    ASSERT_TRUE(missing);
    // The message gives the path after it was joined to the base folder, which shows where a
    // relative name was looked for.
    EXPECT_EQ(missing->text(), "line 1: cannot read the photo file '" + (dir / "missing.jpg").string() + "'");
}

TEST(Options, DefaultsAndValues) {
    HeadlessOptions o;
    std::string error;
    ASSERT_TRUE(parseOptions({"--headless"}, o, error)) << error;
    EXPECT_EQ(o.frameWidth, 480);
    EXPECT_EQ(o.frameHeight, 800);
    EXPECT_EQ(o.clock, 1700000000);
    // The paths stay unset rather than empty, so the player can tell an option that was not given
    // from one that was.
    EXPECT_FALSE(o.dataDir);
    EXPECT_FALSE(o.assetsDir);
    EXPECT_FALSE(o.scriptFile);

    // A value may follow as the next argument or after an equals sign, as --clock=5 does. The same
    // object is parsed into again, so the new values must replace the defaults checked above.
    ASSERT_TRUE(parseOptions({"--headless", "--frame", "1080x1920", "--clock=5", "--data", "/tmp/d", "--assets", "/a",
                              "--script", "s.script"},
                             o, error))
        << error;
    EXPECT_EQ(o.frameWidth, 1080);
    EXPECT_EQ(o.frameHeight, 1920);
    EXPECT_EQ(o.clock, 5);
    EXPECT_EQ(o.dataDir.value_or(""), "/tmp/d");
    EXPECT_EQ(o.assetsDir.value_or(""), "/a");
    EXPECT_EQ(o.scriptFile.value_or(""), "s.script");

    HeadlessOptions dash;
    // A single dash is taken as the option's value even though it begins like an option.
    ASSERT_TRUE(parseOptions({"--headless", "--script", "-"}, dash, error)) << error;
    EXPECT_EQ(dash.scriptFile.value_or(""), "-");
}

TEST(Options, BadOptionsAreRefusedWithAReason) {
    // Shape and range are refused separately: 480x has no height and fails as a shape, while
    // 480x-800 reads as two numbers and fails on the range of its sides. In the same way an option
    // at the end with no value and one with an empty value after the equals sign get different
    // reasons.
    const struct {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--headless", "--frame", "480"}, "--frame takes WIDTHxHEIGHT"},
        {{"--headless", "--frame", "480x"}, "--frame takes WIDTHxHEIGHT"},
        {{"--headless", "--frame", "0x800"}, "--frame sides must lie in"},
        {{"--headless", "--frame", "480x-800"}, "--frame sides must lie in"},
        {{"--headless", "--clock", "soon"}, "--clock takes whole seconds"},
        {{"--headless", "--clock", "-1"}, "--clock takes whole seconds"},
        {{"--headless", "--clock", "1.5"}, "--clock takes whole seconds"},
        {{"--headless", "--script"}, "--script needs a value"},
        {{"--headless", "--data="}, "--data needs a non-empty value"},
        {{"--headless", "--record", "x"}, "unknown option '--record'"},
        {{"--headless", "extra"}, "unknown option 'extra'"},
    };
    for (const auto& c : cases) {
        HeadlessOptions o;
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, o, error)) << c.args.back();
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.args.back() << " -> " << error;
    }
}

TEST(ScriptRecorder, WritesFrameGapsAndInputsThatParseBack) {
    std::ostringstream out;
    {
        // The block ends the recorder's life before the text is read. No input follows the last
        // frame, yet its gap must still be in the output.
        ScriptRecorder rec(out);
        rec.start();
        // Frames with no input between them are counted together, so 427 calls become the single
        // line frames 427, written ahead of the touch that ends the gap.
        for (int i = 0; i < 427; ++i) rec.frame();
        rec.down({77.25f, 145});
        rec.frame();
        // Coordinates are written rounded and without needless zeros: 200.0004 becomes 200, and
        // the -0.0001 below becomes 0, not -0. 77.25 keeps its fraction.
        rec.move({77.25f, 200.0004f});
        rec.frame();
        rec.frame();
        rec.up({-0.0001f, 200});
        rec.back();
        rec.frame();
    }
    EXPECT_EQ(out.str(),
              "start\nframes 427\ndown 77.25 145\nframes 1\nmove 77.25 200\nframes 2\nup 0 200\nback\nframes 1\n");
    std::istringstream in(out.str());
    ScriptResult s = parseScript(in);
    ASSERT_FALSE(s.error) << s.error->text();
    // The text must also read back through the parser: five input lines and four gaps make nine
    // commands, with the long gap at index 1 and the first touch at index 2.
    ASSERT_EQ(s.commands.size(), 9u);
    EXPECT_EQ(std::get<cmd::Frames>(s.commands[1].body).count, 427);
    EXPECT_FLOAT_EQ(std::get<cmd::Touch>(s.commands[2].body).point.x, 77.25f);
}
