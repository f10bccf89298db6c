/*
 * Feeds property list text to eng::parseAtlas and checks the AtlasDesc it returns, then checks how
 * eng::validateAtlasFrames thins such a description out against a texture's size. Failures come at
 * two levels. A document that cannot be used sets the error, makes ok() false and leaves no
 * frames, whereas a single bad entry goes to the rejected list while the others stay. Parsing does
 * not need the texture; validation is a separate call that edits the description in place once the
 * width and height are known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eng/atlas_format.h"

namespace {

using eng::AtlasDesc;
using eng::AtlasFrameDesc;
using eng::Rect;
using eng::Size;
using eng::Vec2;

// Supplies only the outer wrapping, so a test writes just the keys of the root dictionary. Cases
// about a broken or wrong root pass their own text instead.
std::string plist(const std::string& dict) { return "<plist version=\"1.0\"><dict>" + dict + "</dict></plist>"; }

// The pointer leads into d.frames, so it holds only until that vector changes. If a name occurred
// twice, the first entry would be found.
const AtlasFrameDesc* frameNamed(const AtlasDesc& d, const std::string& name) {
    for (const AtlasFrameDesc& f : d.frames) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

// The first entry gives every key. The second leaves out offset and sourceSize to show the
// defaults: no offset, and a source size equal to the frame's own.
TEST(AtlasFormat, ReadsFormatTwo) {
    AtlasDesc d = eng::parseAtlas(plist(R"(
        <key>frames</key><dict>
            <key>POWERUPS/r16.png</key><dict>
                <key>frame</key><string>{{2,4},{60,30}}</string>
                <key>offset</key><string>{-1,2}</string>
                <key>rotated</key><false/>
                <key>sourceSize</key><string>{64,36}</string>
            </dict>
            <key>spark_1.png</key><dict>
                <key>frame</key><string>{{70,0},{20,40}}</string>
                <key>rotated</key><true/>
            </dict>
        </dict>
        <key>metadata</key><dict>
            <key>format</key><integer>2</integer>
            <key>textureFileName</key><string>Effects1.png</string>
            <key>size</key><string>{128,64}</string>
        </dict>)"));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.textureFileName, "Effects1.png");
    EXPECT_EQ(d.textureSize, Size(128, 64));
    EXPECT_TRUE(d.rejected.empty());
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[0].name, "POWERUPS/r16.png");  // document order
    // The string holds the origin first and then the size, so {{2,4},{60,30}} is x 2, y 4, width
    // 60, height 30.
    EXPECT_EQ(d.frames[0].frame, Rect(2, 4, 60, 30));
    EXPECT_EQ(d.frames[0].offset, Vec2(-1, 2));
    EXPECT_FALSE(d.frames[0].rotated);
    EXPECT_EQ(d.frames[0].sourceSize, Size(64, 36));
    EXPECT_TRUE(d.frames[1].rotated);
    EXPECT_EQ(d.frames[1].offset, Vec2(0, 0));
    EXPECT_EQ(d.frames[1].sourceSize, Size(20, 40));  // untrimmed when the size is not given
}

// Two key styles stand side by side in one frames dictionary, and no metadata gives a format
// number, so both have to be recognised without it. The first entry spells each number out under
// its own key, mixing integer and real; the second packs them into strings under other names.
TEST(AtlasFormat, ReadsFormatZeroAndThree) {
    AtlasDesc d = eng::parseAtlas(plist(R"(
        <key>frames</key><dict>
            <key>old.png</key><dict>
                <key>x</key><integer>3</integer><key>y</key><integer>5</integer>
                <key>width</key><integer>10</integer><key>height</key><real>12</real>
                <key>offsetX</key><real>1.5</real><key>offsetY</key><real>-2</real>
                <key>originalWidth</key><integer>14</integer><key>originalHeight</key><integer>16</integer>
            </dict>
            <key>new.png</key><dict>
                <key>textureRect</key><string>{{1,2},{3,4}}</string>
                <key>spriteOffset</key><string>{0.5,0}</string>
                <key>textureRotated</key><true/>
                <key>spriteSourceSize</key><string>{5,6}</string>
            </dict>
        </dict>
        <key>texture</key><dict><key>width</key><integer>32</integer><key>height</key><integer>32</integer></dict>)"));
    ASSERT_TRUE(d.ok()) << d.error;
    // Without metadata the size comes from the texture dictionary.
    EXPECT_EQ(d.textureSize, Size(32, 32));
    const AtlasFrameDesc* old = frameNamed(d, "old.png");
    // Asserted because the pointer is dereferenced next.
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->frame, Rect(3, 5, 10, 12));
    EXPECT_EQ(old->offset, Vec2(1.5f, -2));
    EXPECT_EQ(old->sourceSize, Size(14, 16));
    const AtlasFrameDesc* v3 = frameNamed(d, "new.png");
    ASSERT_NE(v3, nullptr);
    EXPECT_EQ(v3->frame, Rect(1, 2, 3, 4));
    EXPECT_EQ(v3->offset, Vec2(0.5f, 0));
    EXPECT_TRUE(v3->rotated);
    EXPECT_EQ(v3->sourceSize, Size(5, 6));
}

// Each bad entry fails for a different reason, such as a rectangle with a number missing, a value
// of the wrong type or a NaN written as text. An optional key that is there but unreadable costs
// the whole entry; the default applies only when the key is absent. The document as a whole still
// counts as good.
TEST(AtlasFormat, UnreadableEntriesAreRejectedOneByOne) {
    AtlasDesc d = eng::parseAtlas(plist(R"(
        <key>frames</key><dict>
            <key>good.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>
            <key>notdict.png</key><string>{{0,0},{4,4}}</string>
            <key>badrect.png</key><dict><key>frame</key><string>{{0,0},{4}}</string></dict>
            <key>numberrect.png</key><dict><key>frame</key><integer>4</integer></dict>
            <key>badoffset.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{a,b}</string></dict>
            <key>badsource.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><true/></dict>
            <key>nanold.png</key><dict><key>x</key><real>nan</real><key>y</key><integer>0</integer><key>width</key><integer>1</integer><key>height</key><integer>1</integer></dict>
            <key>missingold.png</key><dict><key>x</key><integer>0</integer></dict>
            <key>empty.png</key><dict/>
        </dict>)"));
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0].name, "good.png");
    const char* names[] = {"notdict.png",   "badrect.png", "numberrect.png", "badoffset.png",
                           "badsource.png", "nanold.png",  "missingold.png", "empty.png"};
    // The sizes must agree before the loop indexes both lists. Comparing them position by position
    // also requires the rejects to be reported in document order.
    ASSERT_EQ(d.rejected.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_NE(d.rejected[i].find(names[i]), std::string::npos) << d.rejected[i];
}

// These make the whole document unusable. A frames key of the wrong type gets the same message as
// a missing one, and the unknown format comes with a valid, empty frames dictionary so that only
// the number 9 can be at fault.
TEST(AtlasFormat, DocumentLevelErrors) {
    const struct {
        const char* name;
        std::string xml;
        const char* error;
    } cases[] = {
        {"malformed xml", "<plist><dict>", "malformed XML"},
        {"root is an array", "<plist><array/></plist>", "root is not a dictionary"},
        {"no frames", plist("<key>metadata</key><dict/>"), "no \"frames\""},
        {"frames is an array", plist("<key>frames</key><array/>"), "no \"frames\""},
        {"unknown format",
         plist("<key>frames</key><dict/><key>metadata</key><dict><key>format</key><integer>9</integer></dict>"),
         "unsupported atlas format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasDesc d = eng::parseAtlas(c.xml);
        EXPECT_FALSE(d.ok());
        // Only a part of the message is compared, and the full text is printed when it is not
        // found.
        EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
        EXPECT_TRUE(d.frames.empty());
    }
}

// The texture is 64x32 and its far edges are inclusive: 54 + 10 = 64 and 22 + 10 = 32 still fit,
// while 60 + 5 = 65 does not. A rotated frame takes up its height across and its width down, so
// 30x60 covers 60x30 and fits, but 60x30 covers 30x60 and runs past the 32 rows.
TEST(AtlasFormat, ValidationKeepsOnlyFramesInsideTheTexture) {
    // Comparisons with NaN are false, so a check such as x < 0 would not catch one; these rows
    // demand that non-finite values are refused by name.
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* name;
        Rect frame;
        bool rotated;
        Vec2 offset;
        Size source;
        const char* reason;  // nullptr: kept
    } cases[] = {
        {"inside", {0, 0, 10, 10}, false, {}, {10, 10}, nullptr},
        {"touching the far edges", {54, 22, 10, 10}, false, {}, {10, 10}, nullptr},
        {"rotated fits only when turned", {0, 0, 30, 60}, true, {}, {30, 60}, nullptr},
        {"rotated overflows when turned", {0, 0, 60, 30}, true, {}, {60, 30}, "outside the 64x32 texture"},
        {"past the right edge", {60, 0, 5, 5}, false, {}, {5, 5}, "outside"},
        {"past the bottom edge", {0, 30, 5, 5}, false, {}, {5, 5}, "outside"},
        {"negative origin", {-1, 0, 5, 5}, false, {}, {5, 5}, "outside"},
        {"zero width", {0, 0, 0, 5}, false, {}, {0, 5}, "non-positive size"},
        {"negative height", {0, 0, 5, -5}, false, {}, {5, 5}, "non-positive size"},
        {"nan in the rect", {nan, 0, 5, 5}, false, {}, {5, 5}, "non-finite"},
        {"nan in the offset", {0, 0, 5, 5}, false, {nan, 0}, {5, 5}, "non-finite"},
        {"infinite source size", {0, 0, 5, 5}, false, {}, {inf, 5}, "non-finite"},
        {"negative source size", {0, 0, 5, 5}, false, {}, {-5, 5}, "negative source size"},
    };
    AtlasDesc d;
    // The braces follow the member order of AtlasFrameDesc, where the offset comes before the
    // rotated flag, unlike in the table above.
    for (const auto& c : cases) d.frames.push_back({c.name, c.frame, c.offset, c.rotated, c.source});
    eng::validateAtlasFrames(d, 64, 32);

    // Walks d.rejected alongside the table. It moves on only at rows that should be refused, which
    // works because the reasons are listed in the order of the frames.
    size_t rejectedSeen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AtlasFrameDesc* kept = frameNamed(d, c.name);
        if (!c.reason) {
            EXPECT_NE(kept, nullptr);
            continue;
        }
        EXPECT_EQ(kept, nullptr);
        // Stops before reading past the end if fewer frames were refused than expected.
        ASSERT_LT(rejectedSeen, d.rejected.size());
        const std::string& why = d.rejected[rejectedSeen++];
        // The quotes make sure the whole name is matched, not a longer one that contains it.
        EXPECT_NE(why.find(std::string("'") + c.name + "'"), std::string::npos) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // Catches surplus reports, for instance a frame listed twice.
    EXPECT_EQ(rejectedSeen, d.rejected.size());

    // A texture without pixels holds nothing.
    AtlasDesc empty;
    empty.frames.push_back({"a", {0, 0, 1, 1}, {}, false, {1, 1}});
    // Even a 1x1 frame cannot fit in 0x0. It has to be reported as well as removed.
    eng::validateAtlasFrames(empty, 0, 0);
    EXPECT_TRUE(empty.frames.empty());
    EXPECT_EQ(empty.rejected.size(), 1u);
}

}  // namespace
