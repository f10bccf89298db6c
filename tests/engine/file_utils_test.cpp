// Whole-file reads: files of every size read whole, the cap refuses what is larger, and a
// file whose size the system does not tell (as /proc reports them) still reads to its end.
// The resolve listener hears every path a name resolves to before it is read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "eng/file_utils.h"
#include "eng/sprite.h"
#include "media_fixture.h"

namespace {

class ReadWholeFileTest : public MediaTest {};

std::vector<uint8_t> numbered(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

TEST_F(ReadWholeFileTest, ReadsEveryByteUpToTheCap) {
    const struct {
        size_t size, cap;
        bool ok;
    } cases[] = {
        {0, 16, true},           {1, 16, true},           {65535, 1u << 20, true},
        {65536, 1u << 20, true}, {65537, 1u << 20, true}, {700001, 1u << 20, true},
        {4096, 4096, true},      {4097, 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, cap " + std::to_string(c.cap));
        const std::vector<uint8_t> want = numbered(c.size);
        writeFile("f.bin", std::string(want.begin(), want.end()));
        std::vector<uint8_t> got = {1, 2, 3};
        EXPECT_EQ(eng::readWholeFile((dir / "f.bin").string(), got, c.cap), c.ok);
        if (c.ok) {
            EXPECT_TRUE(got == want);
        }
    }
}

TEST_F(ReadWholeFileTest, AFileOfUntoldSizeReadsToItsEnd) {
    std::ifstream in("/proc/self/maps", std::ios::binary);
    if (!in) GTEST_SKIP() << "no /proc here";
    std::vector<uint8_t> got;
    ASSERT_TRUE(eng::readWholeFile("/proc/self/maps", got));
    EXPECT_GT(got.size(), 0u);
    EXPECT_EQ(got.back(), '\n');
    // A cap below what it holds refuses it, as for a file of known size.
    EXPECT_FALSE(eng::readWholeFile("/proc/self/maps", got, 8));
}

TEST_F(ReadWholeFileTest, AMissingFileIsNotRead) {
    std::vector<uint8_t> got;
    EXPECT_FALSE(eng::readWholeFile((dir / "none.bin").string(), got));
}

TEST_F(ReadWholeFileTest, TheResolveListenerHearsWhatIsOpenedAndNotWhatIsMissing) {
    writePng("a.png", solid(4, 4));
    writeFile("Sounds/b.mp3", "ID3");
    std::vector<std::string> heard;
    eng::FileUtils* files = eng::FileUtils::get();
    files->setResolveListener([&](const std::string& path) { heard.push_back(path); });
    eng::Sprite::create("a.png");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(files->readBytes("Sounds/b.mp3", bytes));
    EXPECT_EQ(files->fullPathFor("none.png"), "");
    EXPECT_FALSE(files->exists("none.png"));
    const std::vector<std::string> want = {(dir / "a.png").string(), (dir / "Sounds/b.mp3").string()};
    EXPECT_EQ(heard, want);
    files->setResolveListener(nullptr);
    eng::Sprite::create("a.png");
    files->readBytes("Sounds/b.mp3", bytes);
    EXPECT_EQ(heard, want);
}

}  // namespace
