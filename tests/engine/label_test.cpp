/*
 * Checks text labels from font file to drawn quad: their size against the font's own metrics,
 * their pixels against alpha coverage or a label made afresh, and what bad fonts, sizes and bytes
 * give. A test makes a label, often adds it to the scene and runs frames, then looks at its size,
 * its texture's kept pixels, the render list or the log. The engine state behind this is shared
 * through the director and the texture cache, so tests that compare conditions call restart()
 * between them. Scale and renderer are set before the labels that depend on them are made.
 */
#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "eng/backend/renderer.h"
#include "eng/label.h"
#include "media_fixture.h"

namespace {

// DejaVu Sans design metrics, in font units of its 2048-unit em.
constexpr double kEm = 2048, kAscender = 1901, kDescender = -483, kDigit = 1303, kA = 1401, kV = 1401;
// In font units and negative, so it is added to the two advances: "AV" is 1401 + 1401 - 131 = 2671
// units wide.
constexpr double kKernAV = -131;
// The descender is negative, so subtracting it adds the part below the baseline: 2384 / 2048 =
// 1.164 em, or 27.94 pixels at size 24, which makes 28 rows.
constexpr double kLine = (kAscender - kDescender) / kEm;

class LabelTest : public MediaTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, so the media fixture's part has to be called here.
        MediaTest::SetUp();
        copyFile(kDejaVu, "DejaVuSans.ttf");
    }
    eng::Size size(const std::string& text, float fontSize = 24) {
        return eng::Label::create(text, "DejaVuSans", fontSize)->getContentSize();
    }
};

TEST_F(LabelTest, SizeComesFromTheGlyphMetrics) {
    const struct {
        const char* text;
        float fontSize;
        float scale;
        double advanceUnits;
    } cases[] = {
        {"0", 24, 1, kDigit},
        {"123456", 24, 1, 6 * kDigit},
        {"123456", 19, 2.25f, 6 * kDigit},
        {"9081726354", 20, 0.6667f, 10 * kDigit},
        {"AV", 48, 1.6667f, kA + kV + kKernAV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at scale " + std::to_string(c.scale));
        restart(480, 800);
        director()->setContentScaleFactor(c.scale);
        eng::Label* l = eng::Label::create(c.text, "DejaVuSans", c.fontSize);
        // Sizes are in points and glyphs in pixels. Size 19 at scale 2.25 is 42.75 pixels to the
        // em, so six digits advance 7818 / 2048 * 42.75 = 163.2 pixels and the texture is 164
        // wide.
        const double px = c.fontSize * c.scale;
        // The texture is whole pixels: at most one pixel more than the pen advance.
        const eng::Size s = l->getContentSize();
        // The slack of 1e-3 absorbs float error from going to points and back with scales such as
        // 0.6667.
        EXPECT_GE(s.width * c.scale, c.advanceUnits / kEm * px - 1e-3);
        EXPECT_LT(s.width * c.scale, c.advanceUnits / kEm * px + 1);
        EXPECT_GE(s.height * c.scale, kLine * px - 1e-3);
        EXPECT_LT(s.height * c.scale, kLine * px + 1);
        ASSERT_NE(l->getTexture(), nullptr);
        EXPECT_NEAR(l->getTexture()->pixelsWide(), s.width * c.scale, 1e-3);
    }
}

TEST_F(LabelTest, KerningPullsPairsTogether) {
    const float apart = size("A", 96).width + size("V", 96).width;
    const float kerned = size("AV", 96).width;
    // The expected pull is -131 / 2048 * 96 = -6.1. Three widths enter the difference, and
    // rounding each up to whole pixels can shift it by nearly 2, hence the tolerance.
    EXPECT_NEAR(kerned - apart, kKernAV / kEm * 96, 2.0);
}

TEST_F(LabelTest, FontNamesWithoutExtensionFindTtfFiles) {
    copyFile(kDejaVu, "arial.ttf");
    eng::Label* plain = eng::Label::create("42", "arial", 24);
    eng::Label* full = eng::Label::create("42", "arial.ttf", 24);
    EXPECT_GT(plain->getContentSize().width, 0);
    EXPECT_EQ(plain->getContentSize(), full->getContentSize());
    // The name is kept as it was given, not as the file it led to.
    EXPECT_EQ(plain->fontName(), "arial");
    EXPECT_EQ(plain->fontSize(), 24);
}

TEST_F(LabelTest, BadFontsGiveEmptyLabelsLoggedOnce) {
    writeFile("broken.ttf", "not a font at all");
    // One font has no file and the other has a file that is no font. Both must end the same way,
    // without a null label.
    for (const char* font : {"nosuch", "broken"}) {
        SCOPED_TRACE(font);
        for (int i = 0; i < 3; ++i) {
            eng::Label* l = eng::Label::create("123", font, 24);
            ASSERT_NE(l, nullptr);
            scene->addChild(l);
            l->setString("456");
            EXPECT_EQ(l->getContentSize(), eng::Size());
            EXPECT_EQ(l->getString(), "456");
            EXPECT_EQ(l->text(), "456");
        }
        // Three labels, each given a second text, need the font again and again, yet the failure
        // is logged for the first only.
        EXPECT_EQ(logged(std::string("cannot load font ") + font + ".ttf"), 1u);
    }
    EXPECT_TRUE(drawn().quads().empty());
}

TEST_F(LabelTest, SizesThatCannotBeDrawnGiveEmptyLabels) {
    // NaN compares false with every number, so a check written as fontSize <= 0 would let it
    // through.
    for (float fontSize : {0.0f, -12.0f, NAN}) {
        eng::Label* l = eng::Label::create("7", "DejaVuSans", fontSize);
        EXPECT_EQ(l->getContentSize(), eng::Size());
        EXPECT_EQ(l->getTexture(), nullptr);
    }
}

TEST_F(LabelTest, SetStringRendersOnlyWhenTheTextChanges) {
    eng::Label* l = eng::Label::create("100", "DejaVuSans", 24);
    scene->addChild(l);
    eng::Texture* first = l->getTexture();
    ASSERT_NE(first, nullptr);
    l->setString("100");
    EXPECT_EQ(l->getTexture(), first);
    // No frame has run since the label was made, and a new texture is expected. The later tests
    // that run a frame before changing the text expect the same texture to stay.
    l->setString("1000");
    EXPECT_NE(l->getTexture(), first);
    EXPECT_GT(l->getContentSize().width, 0);
    frames(2);
    // The old texture went with its last holder; only the current one is left for the label.
    EXPECT_EQ(eng::TextureCache::get()->liveCount(), 1u);
}

TEST_F(LabelTest, InvalidUtf8BecomesTheReplacementCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Each byte that cannot be decoded becomes its own U+FFFD, so a surrogate's three bytes give
    // three. The stray byte literal is split because a hex escape takes in every hex digit after
    // it, and the 2 would join \xFF.
    const struct {
        const char* name;
        std::string bad;
        std::string same;
    } cases[] = {
        {"stray byte",
         "1\xFF"
         "2",
         "1" + fffd + "2"},
        {"lone continuation", "\x80", fffd},
        {"truncated sequence", "1\xE2\x82", "1" + fffd + fffd},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"valid two-byte", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(size(c.bad), size(c.same));
    }
    EXPECT_GT(size("\xC3\xA9").width, 0);
    // Without this the valid row would prove little, as it compares a text with itself. A width
    // unlike U+FFFD's shows that the two bytes were decoded.
    EXPECT_NE(size(fffd).width, size("\xC3\xA9").width);
}

TEST_F(LabelTest, EmptyTextHasNoWidthButALine) {
    eng::Label* l = eng::Label::create("", "DejaVuSans", 24);
    scene->addChild(l);
    EXPECT_EQ(l->getContentSize().width, 0);
    EXPECT_EQ(l->getContentSize().height, size("0").height);
    EXPECT_EQ(l->getTexture(), nullptr);
    EXPECT_TRUE(drawn().quads().empty());
    l->setString("5");
    EXPECT_GT(l->getContentSize().width, 0);
    l->setString("");
    EXPECT_EQ(l->getContentSize().width, 0);
}

TEST_F(LabelTest, TextIsWhiteCoverageTintedByTheColour) {
    eng::Label* l = eng::Label::create("88", "DejaVuSans", 24);
    l->setColor({255, 168, 0});
    scene->addChild(l);
    const eng::Image* pixels = l->getTexture()->retainedImage();
    ASSERT_NE(pixels, nullptr);
    size_t solidInk = 0, blank = 0;
    for (size_t i = 0; i < pixels->rgba.size(); i += 4) {
        // The AND of the three channels is 255 only if each of them is, so the glyph's shape is
        // held in alpha alone.
        EXPECT_EQ(pixels->rgba[i] & pixels->rgba[i + 1] & pixels->rgba[i + 2], 255);
        solidInk += pixels->rgba[i + 3] == 255;
        blank += pixels->rgba[i + 3] == 0;
    }
    EXPECT_GT(solidInk, 20u);
    EXPECT_GT(blank, solidInk);
    const eng::RenderList& list = drawn();
    ASSERT_EQ(list.quads().size(), 1u);
    const eng::RenderVertex& v = list.quads()[0].v[0];
    // The tint travels in the vertices, which lets the texture stay white whatever the colour.
    EXPECT_EQ(eng::Color4B(v.r, v.g, v.b, v.a), eng::Color4B(255, 168, 0, 255));
    EXPECT_EQ(l->typeName(), std::string("Label"));
    EXPECT_EQ(l->text(), "88");
}

// A score label re-rendered as it changes keeps its texture and reuses the glyphs it
// rasterised; its pixels are those of a label made afresh with the text.
TEST_F(LabelTest, AChangingTextKeepsItsTextureAndDrawsAsAFreshLabel) {
    // The texts widen and narrow in turn, so pixels left over from a longer text would show up,
    // and the repeated "120" must come out the same after others have been drawn.
    const std::vector<std::string> texts = {"0", "120", "7", "98765", "AV 10", "120"};
    std::vector<eng::Image> fresh;
    std::vector<eng::Size> sizes;
    for (const std::string& t : texts) {
        restart(480, 800);
        copyFile(kDejaVu, "DejaVuSans.ttf");
        director()->setContentScaleFactor(2.25f);
        eng::Label* l = eng::Label::create(t, "DejaVuSans", 24);
        ASSERT_NE(l->getTexture(), nullptr);
        // The pixels are copied, since the next pass starts over with restart().
        fresh.push_back(*l->getTexture()->retainedImage());
        sizes.push_back(l->getContentSize());
    }
    restart(480, 800);
    copyFile(kDejaVu, "DejaVuSans.ttf");
    director()->setContentScaleFactor(2.25f);
    // Starting empty, the label has no texture until its first real text.
    eng::Label* l = eng::Label::create("", "DejaVuSans", 24);
    scene->addChild(l);
    l->setString(texts[0]);
    frames(1);
    const eng::Texture* texture = l->getTexture();
    ASSERT_NE(texture, nullptr);
    const uint32_t id = texture->id();
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        l->setString(texts[i]);
        frames(1);
        ASSERT_EQ(l->getTexture(), texture);
        EXPECT_EQ(texture->id(), id);
        EXPECT_EQ(l->getContentSize(), sizes[i]);
        EXPECT_EQ(texture->retainedImage()->width, fresh[i].width);
        // With equal widths and four bytes to a pixel, equal byte vectors also mean equal heights.
        EXPECT_TRUE(texture->retainedImage()->rgba == fresh[i].rgba);
        const eng::RenderList& list = director()->renderList();
        ASSERT_EQ(list.quads().size(), 1u);
        EXPECT_EQ(list.quads()[0].world.size, sizes[i]);
    }
    EXPECT_EQ(eng::TextureCache::get()->liveCount(), 1u);
}

// Asked for ahead with a renderer, a font is read and its glyphs made before any label
// needs them; the labels made after draw the same pixels as those made without it.
TEST_F(LabelTest, APreparedFontIsReadAheadAndDrawsTheSame) {
    NullRenderer gpu;
    const std::vector<std::string> texts = {"0", "1208", "AV 10"};
    struct Run {
        std::vector<eng::Image> pixels;
        size_t fontsRead = 0;
    };
    auto run = [&](bool renderer, bool prepared) {
        restart(480, 800);
        copyFile(kDejaVu, "DejaVuSans.ttf");
        director()->setContentScaleFactor(2.25f);
        if (renderer) director()->setRenderer(&gpu);
        if (prepared) {
            // Only digits are prepared, so "AV 10" mixes glyphs made ahead with ones made when its
            // label needs them.
            eng::Label::prepare("DejaVuSans", 19, "0123456789");
            frames(2);  // the glyphs are made after a drawn frame
        }
        Run r;
        for (const std::string& t : texts) {
            eng::Label* l = eng::Label::create(t, "DejaVuSans", 19);
            // ASSERT_NE would return without a value, which a lambda returning Run cannot do. A
            // missing texture is skipped instead and caught by the count of images below.
            EXPECT_NE(l->getTexture(), nullptr) << t;
            if (l->getTexture()) r.pixels.push_back(*l->getTexture()->retainedImage());
        }
        r.fontsRead = eng::Label::fontsReadWhenMade().size();
        // The renderer is a local of the test, so the director must let go of it before the test
        // ends.
        director()->setRenderer(nullptr);
        return r;
    };
    const Run plain = run(true, false);
    EXPECT_EQ(plain.fontsRead, 1u);
    const Run ahead = run(true, true);
    EXPECT_EQ(ahead.fontsRead, 0u);
    // Without a renderer nothing is drawn that looking ahead could speed up.
    EXPECT_EQ(run(false, true).fontsRead, 1u);
    ASSERT_EQ(ahead.pixels.size(), plain.pixels.size());
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(ahead.pixels[i].width, plain.pixels[i].width);
        EXPECT_EQ(ahead.pixels[i].height, plain.pixels[i].height);
        EXPECT_TRUE(ahead.pixels[i].rgba == plain.pixels[i].rgba);
    }
}

// A missing font asked for ahead is left to the label to report, once.
TEST_F(LabelTest, AMissingFontAskedForAheadIsReportedByItsLabelOnly) {
    NullRenderer gpu;
    // Looking ahead needs a renderer, as the test above shows. Without one, the empty log after
    // prepare would prove nothing.
    director()->setRenderer(&gpu);
    eng::Label::prepare("Nowhere", 19, "0123");
    EXPECT_TRUE(logLines.empty());
    eng::Label* l = eng::Label::create("12", "Nowhere", 19);
    EXPECT_EQ(l->getContentSize(), eng::Size());
    EXPECT_EQ(logged("cannot load font Nowhere.ttf"), 1u);
    director()->setRenderer(nullptr);
}

// A label whose text widens a digit at a time (a score) re-renders into the storage it has:
// grown once, its pixels keep room for twice as many, and texts up to that width take
// nothing from the heap.
TEST_F(LabelTest, AWideningScoreReRendersIntoTheStorageItHas) {
    NullRenderer gpu;
    director()->setRenderer(&gpu);
    eng::Label* l = eng::Label::create("0", "DejaVuSans", 24);
    scene->addChild(l);
    frames(1);
    const eng::Texture* texture = l->getTexture();
    // This is the growth that may allocate, so counting starts after it. Room for twice four
    // digits holds the six of the longest text below.
    l->setString("1000");
    const size_t before = df::bench::allocations();
    // Just 0 and 1 are used, digits this label has already drawn, so no new glyph has to be
    // rasterised while allocations are counted.
    for (const char* t : {"10000", "100000", "110011"}) l->setString(t);
    EXPECT_EQ(df::bench::allocations() - before, 0u);
    ASSERT_EQ(l->getTexture(), texture);
    // Made after the count is taken, as a new label may allocate.
    const eng::Label* fresh = eng::Label::create("110011", "DejaVuSans", 24);
    EXPECT_EQ(l->getContentSize(), fresh->getContentSize());
    EXPECT_TRUE(texture->retainedImage()->rgba == fresh->getTexture()->retainedImage()->rgba);
    director()->setRenderer(nullptr);
}

}  // namespace
