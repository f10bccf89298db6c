/*
 * Feeds small property lists to the parser as strings and checks the value tree, or the error,
 * that comes back. A good document gives ok and a filled root; a bad one gives a message and a
 * null root. Other cases build Values directly to check how accessors convert or fall back, and
 * the last one covers the brace notation for points and rectangles. The helpers doc and nested
 * only assemble text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eng/plist.h"

namespace {

using eng::plist::Value;
using Type = Value::Type;

// A DOCTYPE that merely names an external DTD is accepted; one with an internal subset in brackets
// is refused further down.
const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

std::string doc(const std::string& body) {
    return std::string(kHeader) + "<plist version=\"1.0\">" + body + "</plist>";
}

// Wraps leaf in depth containers, so depth 2 with arrays gives two opening tags, the leaf and two
// closing tags. For dicts, open must include the key, since each level is the value of the one
// above.
std::string nested(const std::string& open, const std::string& close, const std::string& leaf, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += leaf;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// The keys are out of alphabetical order on purpose of the check below: a sorted container would
// put alpha first, while the document has it last.
TEST(Plist, ParsesEveryTypeKeepingDictOrder) {
    auto r = eng::plist::parse(doc(R"(
        <dict>
            <key>zeta</key><string>a &amp; b</string>
            <key>count</key><integer>-42</integer>
            <key>ratio</key><real>+2.5e1</real>
            <key>on</key><true/>
            <key>off</key><false/>
            <key>blob</key><data>
                AAEC
                /w==
            </data>
            <key>when</key><date>2011-03-04T05:06:07Z</date>
            <key>list</key><array><integer>1</integer><string> padded </string><dict/><array></array></array>
            <key>alpha</key><string><![CDATA[<raw>]]></string>
        </dict>)"));
    ASSERT_TRUE(r.ok()) << r.error;
    const Value& root = r.root;
    ASSERT_TRUE(root.isDict());
    std::vector<std::string> keys;
    for (const auto& [k, v] : root.dict()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "count", "ratio", "on", "off", "blob", "when", "list", "alpha"}));

    EXPECT_EQ(root.find("zeta")->asString(), "a & b");
    EXPECT_EQ(root.find("count")->type(), Type::Integer);
    EXPECT_EQ(root.find("count")->asNumber(), -42);
    EXPECT_EQ(root.find("ratio")->type(), Type::Real);
    EXPECT_EQ(root.find("ratio")->asNumber(), 25);
    EXPECT_TRUE(root.find("on")->asBool());
    EXPECT_EQ(root.find("off")->type(), Type::Bool);
    // Passing true as the fallback shows that the false comes from the document.
    EXPECT_FALSE(root.find("off")->asBool(true));
    // AAEC decodes to 00 01 02 and /w== to ff; the line breaks and indentation between the groups
    // are skipped.
    EXPECT_EQ(root.find("blob")->data(), (std::vector<uint8_t>{0x00, 0x01, 0x02, 0xff}));
    EXPECT_EQ(root.find("when")->dateText(), "2011-03-04T05:06:07Z");
    EXPECT_EQ(root.find("alpha")->asString(), "<raw>");

    const auto& list = root.find("list")->array();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].asNumber(), 1);
    // Spaces inside a string belong to its value and are not trimmed.
    EXPECT_EQ(list[1].asString(), " padded ");
    EXPECT_TRUE(list[2].isDict());
    EXPECT_TRUE(list[3].isArray());
    EXPECT_TRUE(list[3].array().empty());
}

// A document may start at the value itself, without a plist element around it. A string of one
// space stays one space, and an empty element gives an empty string, not a missing value.
TEST(Plist, BareRootValueAndWhitespaceOnlyStrings) {
    // DOCTYPE-looking text inside content is only text.
    auto r =
        eng::plist::parse("<array><string> </string><string/><string><![CDATA[<!DOCTYPE x [y]>]]></string></array>");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.root.array().size(), 3u);
    EXPECT_EQ(r.root.array()[0].asString(), " ");
    EXPECT_EQ(r.root.array()[1].asString(), "");
    EXPECT_EQ(r.root.array()[2].asString(), "<!DOCTYPE x [y]>");
}

TEST(Plist, MalformedDocumentsAreErrors) {
    // The last column is a fragment of the message, so wording around it may change but the reason
    // may not. Some rows sit just past a rule: 99999999999999999999 is beyond 64 bits, AAE is one
    // letter short of a group of four, and A=== carries 6 bits where a byte needs 8.
    const struct {
        const char* name;
        std::string xml;
        const char* error;
    } cases[] = {
        {"empty", "", "empty"},
        {"not xml", "this is not xml", "No document element"},
        {"unclosed tag", doc("<dict><key>a</key><string>x</dict>"), "malformed XML"},
        {"mismatched tag", "<plist><array></dict></plist>", "malformed XML"},
        {"two roots", "<array/><array/>", "more than one root"},
        {"empty plist", doc(""), "holds no value"},
        {"two values in plist", doc("<true/><false/>"), "more than one value"},
        {"stray text in plist", doc("hello<true/>"), "stray text"},
        {"unknown element", doc("<dict><key>a</key><float>1</float></dict>"), "unknown element"},
        {"key without value", doc("<dict><key>a</key></dict>"), "no value"},
        {"two keys in a row", doc("<dict><key>a</key><key>b</key><true/></dict>"), "has no value"},
        {"value without key", doc("<dict><string>x</string></dict>"), "without a <key>"},
        {"text in a dict", doc("<dict>loose<key>a</key><true/></dict>"), "stray text"},
        {"text in an array", doc("<array><true/>loose</array>"), "stray text"},
        {"element in a string", doc("<string>a<b/>c</string>"), "unexpected element"},
        {"element in a key", doc("<dict><key>a<b/></key><true/></dict>"), "unexpected element"},
        {"content in a boolean", doc("<true>yes</true>"), "must be empty"},
        {"integer with junk", doc("<integer>12abc</integer>"), "bad integer"},
        {"integer overflow", doc("<integer>99999999999999999999</integer>"), "bad integer"},
        {"fractional integer", doc("<integer>1.5</integer>"), "bad integer"},
        {"empty integer", doc("<integer></integer>"), "bad integer"},
        {"double sign", doc("<integer>+-3</integer>"), "bad integer"},
        {"real with junk", doc("<real>1.5.2</real>"), "bad real"},
        {"empty real", doc("<real> </real>"), "bad real"},
        {"bad base64 character", doc("<data>AA*A</data>"), "invalid base64"},
        {"base64 partial group", doc("<data>AAE</data>"), "middle of a group"},
        {"base64 data after padding", doc("<data>AA==AAAA</data>"), "after padding"},
        {"base64 misplaced padding", doc("<data>A===</data>"), "padding"},
        {"internal DTD subset", "<!DOCTYPE plist [<!ENTITY a \"b\">]><plist><string>&a;</string></plist>",
         "internal subset"},
        {"unknown root", "<html/>", "unknown element"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = eng::plist::parse(c.xml);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        // A failed parse hands back no partial tree, even when the error comes after values that
        // were read well.
        EXPECT_TRUE(r.root.isNull());
    }
}

// The limit counts containers only: with a limit of 1, a single array holding true passes, so
// neither the plist element nor the leaf counts as a level.
TEST(Plist, NestingDepthIsBounded) {
    const struct {
        const char* open;
        const char* close;
        const char* leaf;
    } shapes[] = {
        {"<array>", "</array>", "<true/>"},
        {"<dict><key>k</key>", "</dict>", "<true/>"},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.open);
        for (int limit : {1, 5, 32}) {
            // Exactly at the limit must pass and one level more must fail, which pins the boundary
            // from both sides.
            EXPECT_TRUE(eng::plist::parse(doc(nested(s.open, s.close, s.leaf, limit)), limit).ok()) << limit;
            auto over = eng::plist::parse(doc(nested(s.open, s.close, s.leaf, limit + 1)), limit);
            EXPECT_NE(over.error.find("nesting deeper than"), std::string::npos) << limit << ": " << over.error;
        }
        // A depth bomb far past any sane limit, even when the caller asks for a huge one.
        for (int asked : {32, 1 << 30}) {
            // The second request allows over a billion levels, yet 200000 must still fail, so the
            // caller's number cannot lift every bound. Only the failure is checked here, not its
            // message.
            auto bomb = eng::plist::parse(nested(s.open, s.close, s.leaf, 200000), asked);
            EXPECT_FALSE(bomb.ok());
        }
    }
}

TEST(Plist, OversizedDocumentsAreRefused) {
    // The text alone fills the limit, and the two tags add 17 bytes. The XML is otherwise well
    // formed, so size is the only reason to refuse it.
    std::string body(eng::plist::kMaxDocumentBytes, ' ');
    std::string xml = "<string>" + body + "</string>";
    auto r = eng::plist::parse(xml);
    EXPECT_NE(r.error.find("over the limit"), std::string::npos) << r.error;
}

// -7 is the fallback and no row's real value, so seeing it means the conversion was declined.
// Numbers must be finite: an infinite real falls back as a number but still counts as true, being
// non-zero, while NaN falls back in both. Booleans do not turn into numbers.
TEST(Plist, AccessorsConvertOrFallBack) {
    const double nan = std::nan("");
    const struct {
        const char* name;
        Value v;
        double number;  // asNumber(-7)
        int flag;       // asBool: 0, 1, or -1 for the fallback
    } cases[] = {
        {"integer", Value::ofInteger(12), 12, 1},
        {"zero integer", Value::ofInteger(0), 0, 0},
        {"real", Value::ofReal(-0.5), -0.5, 1},
        {"nan real", Value::ofReal(nan), -7, -1},
        {"infinite real", Value::ofReal(INFINITY), -7, 1},
        {"numeric string", Value::ofString(" 3.25 "), 3.25, -1},
        {"string inf", Value::ofString("inf"), -7, -1},
        {"string nan", Value::ofString("nan"), -7, -1},
        {"word string", Value::ofString("YES"), -7, 1},
        {"string false", Value::ofString("false"), -7, 0},
        {"string one", Value::ofString("1"), 1, 1},
        {"true", Value::ofBool(true), -7, 1},
        {"data", Value::ofData({1, 2}), -7, -1},
        {"array", Value::ofArray(), -7, -1},
        {"null", Value(), -7, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.v.asNumber(-7), c.number);
        // For a flag of -1 the expected answer is whatever fallback was passed, true here.
        bool expected = c.flag < 0 ? true : c.flag == 1;
        EXPECT_EQ(c.v.asBool(true), expected);
        // Asking again with false shows that the answer follows the fallback and is not a fixed
        // true.
        if (c.flag < 0) {
            EXPECT_FALSE(c.v.asBool(false));
        }
    }
    // An accessor of the wrong type gives an empty result instead of failing, and asString does
    // not format numbers.
    EXPECT_EQ(Value::ofInteger(3).asString(), "");
    EXPECT_TRUE(Value::ofString("x").array().empty());
    EXPECT_TRUE(Value::ofString("x").dict().empty());
    EXPECT_TRUE(Value::ofString("x").data().empty());
}

// find returns null for an absent key and also on a value that is not a dict, as with the boolean
// b. Chained lookups need a null check at each step.
TEST(Plist, FindOnlyLooksInsideDicts) {
    auto r =
        eng::plist::parse(doc("<dict><key>a</key><integer>1</integer><key>b</key><true/>"
                              "<key>a</key><integer>2</integer></dict>"));
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_NE(r.root.find("a"), nullptr);
    EXPECT_EQ(r.root.find("a")->asNumber(), 2);  // the later entry wins
    EXPECT_EQ(r.root.find("missing"), nullptr);
    EXPECT_EQ(r.root.find("b")->find("a"), nullptr);
    EXPECT_EQ(Value::ofArray().find("a"), nullptr);
}

// The whole text must match: spaces around braces and numbers are fine, but anything left over is
// a failure. Numbers are plain decimals, so hex, nan and inf are refused, as is 1e39, which
// exceeds the largest float of about 3.4e38.
TEST(Plist, GeometryStrings) {
    const struct {
        const char* text;
        bool ok;
        float x, y;
    } vecs[] = {
        {"{1,2}", true, 1, 2},
        {"{-1.5, 2e2}", true, -1.5f, 200},
        {" { 0 , +3 } ", true, 0, 3},
        {"{1,2", false, 0, 0},
        {"1,2", false, 0, 0},
        {"{1,2}x", false, 0, 0},
        {"{1;2}", false, 0, 0},
        {"{1,2,3}", false, 0, 0},
        {"{,2}", false, 0, 0},
        {"{nan,2}", false, 0, 0},
        {"{1,inf}", false, 0, 0},
        {"{1e39,0}", false, 0, 0},
        {"{0x10,1}", false, 0, 0},
        {"{+-1,1}", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : vecs) {
        SCOPED_TRACE(c.text);
        // No row expects -9, so it marks an output that was never written. In {1,inf} the first
        // number is good and x must still stay -9, so both are read before either is stored.
        float x = -9, y = -9;
        EXPECT_EQ(eng::plist::parseVec2(c.text, x, y), c.ok);
        if (c.ok) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        } else {
            EXPECT_EQ(x, -9);  // untouched on failure
        }
    }

    const struct {
        const char* text;
        bool ok;
        eng::Rect rect;
    } rects[] = {
        {"{{2,4},{60,30}}", true, {2, 4, 60, 30}},
        {"{ {0, 0}, {1.5, 2} }", true, {0, 0, 1.5f, 2}},
        {"{{2,4},{60,30}", false, {}},
        {"{{2,4},{60}}", false, {}},
        {"{2,4,60,30}", false, {}},
        {"{{2,4},{60,nan}}", false, {}},
        {"{{2,4},{60,30}},", false, {}},
    };
    for (const auto& c : rects) {
        SCOPED_TRACE(c.text);
        // The same rule for rectangles: a bad fourth number, or a trailing comma after a complete
        // rectangle, must leave all four fields at -1.
        eng::Rect out(-1, -1, -1, -1);
        EXPECT_EQ(eng::plist::parseRect(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.rect : eng::Rect(-1, -1, -1, -1));
    }
}

}  // namespace
