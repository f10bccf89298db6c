/*
 * Feeds small property list documents to parseParticleDesc and checks the description, warnings
 * and error that come back. The helpers build those documents from key and value pieces, and wrap
 * an encoded picture in gzip or zlib and base64 as embedded texture data. Bad numbers and damaged
 * pictures are expected to leave a usable description with a warning, while a document that ends
 * up with no texture is expected to fail with an error. Most tests are tables of cases, with the
 * key or case name traced on failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "eng/particle_desc.h"

namespace {

using eng::ParticleDesc;
using eng::ParticleDescResult;
using Bytes = std::vector<uint8_t>;
using Getter = std::function<double(const ParticleDesc&)>;

// The entries go in as raw XML, so a test can also pass elements of the wrong type.
std::string doc(const std::string& entries) { return "<plist version=\"1.0\"><dict>" + entries + "</dict></plist>"; }
std::string entry(const std::string& key, const std::string& valueXml) { return "<key>" + key + "</key>" + valueXml; }
// std::to_string writes six decimals, so a value needing more would be rounded before it reaches
// the parser; 0.0625 becomes 0.062500 and stays exact.
std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }
// Put into documents that test something else, because one without a texture is refused.
const std::string kTexture = entry("textureFileName", "<string>fire.png</string>");

std::string base64(const Bytes& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Three bytes form one 24-bit number, with zeros for those past the end. A single byte 1
        // gives 0x010000, whose six-bit groups are 0 and 16, so the output is "AQ==".
        uint32_t n =
            uint32_t(in[i]) << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
        out += table[n >> 18 & 63];
        out += table[n >> 12 & 63];
        out += i + 1 < in.size() ? table[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? table[n & 63] : '=';
        // Four characters are added per turn, so a length of 76 is hit exactly. The newline makes
        // it 77, and the next break comes at 153, which is again 76 modulo 77.
        if (out.size() % 77 == 76) out += '\n';  // wrapped, as plist writers do
    }
    return out;
}

// Compresses the input in a single call, with a gzip or a zlib wrapper.
Bytes deflate(const Bytes& in, bool gzip) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer; plain MAX_WBITS
    // gives the zlib format.
    deflateInit2(&zs, 9, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings above, so it is asked for after the init. With that much
    // room, one call with Z_FINISH can complete the stream.
    Bytes out(deflateBound(&zs, uLong(in.size())));
    // next_in is not const in zlib's default declaration, though the input is only read.
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // This reaches zlib's function, not this helper: the helper hides the global name, but the
    // z_stream argument brings the global namespace back into the lookup.
    deflate(&zs, Z_FINISH);
    // The buffer was sized for the worst case; without the cut, unused zeros would follow the
    // stream.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A 5 by 3 picture, not square, so swapped dimensions would show. As 37 is odd, the 60 bytes are
// all different even though they wrap at 256: byte 7 is 270, stored as 14. Alpha varies too, so a
// decoder that drops or applies it is noticed.
eng::Image smallPicture() {
    eng::Image img{5, 3, Bytes(5 * 3 * 4)};
    for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = uint8_t(i * 37 + 11);
    return img;
}

// Each case sets one key to a value that differs from the field's default, so a key that is
// ignored or sent to another field fails. The values are whole numbers or binary fractions, which
// a float holds exactly, and this is why the comparison can be exact.
TEST(ParticleDesc, EveryKeyReachesItsField) {
    const struct {
        const char* key;
        double value;
        Getter get;
    } cases[] = {
        {"maxParticles", 321, [](const ParticleDesc& d) { return d.maxParticles; }},
        {"duration", 2.5, [](const ParticleDesc& d) { return d.duration; }},
        {"emitterType", 1, [](const ParticleDesc& d) { return d.emitterType; }},
        {"particleLifespan", 1.75, [](const ParticleDesc& d) { return d.life; }},
        {"particleLifespanVariance", 0.25, [](const ParticleDesc& d) { return d.lifeVar; }},
        {"angle", 270, [](const ParticleDesc& d) { return d.angle; }},
        {"angleVariance", 15, [](const ParticleDesc& d) { return d.angleVar; }},
        {"speed", 120, [](const ParticleDesc& d) { return d.speed; }},
        {"speedVariance", 30, [](const ParticleDesc& d) { return d.speedVar; }},
        {"gravityx", -4, [](const ParticleDesc& d) { return d.gravity.x; }},
        {"gravityy", -98, [](const ParticleDesc& d) { return d.gravity.y; }},
        {"radialAcceleration", -12, [](const ParticleDesc& d) { return d.radialAccel; }},
        {"radialAccelVariance", 3, [](const ParticleDesc& d) { return d.radialAccelVar; }},
        {"tangentialAcceleration", 7, [](const ParticleDesc& d) { return d.tangentialAccel; }},
        {"tangentialAccelVariance", 2, [](const ParticleDesc& d) { return d.tangentialAccelVar; }},
        {"sourcePositionVariancex", 11, [](const ParticleDesc& d) { return d.posVar.x; }},
        {"sourcePositionVariancey", 13, [](const ParticleDesc& d) { return d.posVar.y; }},
        {"startParticleSize", 48, [](const ParticleDesc& d) { return d.startSize; }},
        {"startParticleSizeVariance", 6, [](const ParticleDesc& d) { return d.startSizeVar; }},
        {"finishParticleSize", 4, [](const ParticleDesc& d) { return d.endSize; }},
        {"finishParticleSizeVariance", 1, [](const ParticleDesc& d) { return d.endSizeVar; }},
        {"rotationStart", 45, [](const ParticleDesc& d) { return d.startSpin; }},
        {"rotationStartVariance", 5, [](const ParticleDesc& d) { return d.startSpinVar; }},
        {"rotationEnd", 720, [](const ParticleDesc& d) { return d.endSpin; }},
        {"rotationEndVariance", 9, [](const ParticleDesc& d) { return d.endSpinVar; }},
        {"startColorRed", 0.125, [](const ParticleDesc& d) { return d.startColor.r; }},
        {"startColorGreen", 0.25, [](const ParticleDesc& d) { return d.startColor.g; }},
        {"startColorBlue", 0.375, [](const ParticleDesc& d) { return d.startColor.b; }},
        {"startColorAlpha", 0.5, [](const ParticleDesc& d) { return d.startColor.a; }},
        {"startColorVarianceRed", 0.0625, [](const ParticleDesc& d) { return d.startColorVar.r; }},
        {"startColorVarianceGreen", 0.1875, [](const ParticleDesc& d) { return d.startColorVar.g; }},
        {"startColorVarianceBlue", 0.3125, [](const ParticleDesc& d) { return d.startColorVar.b; }},
        {"startColorVarianceAlpha", 0.4375, [](const ParticleDesc& d) { return d.startColorVar.a; }},
        {"finishColorRed", 0.625, [](const ParticleDesc& d) { return d.endColor.r; }},
        {"finishColorGreen", 0.75, [](const ParticleDesc& d) { return d.endColor.g; }},
        {"finishColorBlue", 0.875, [](const ParticleDesc& d) { return d.endColor.b; }},
        {"finishColorAlpha", 0.0, [](const ParticleDesc& d) { return d.endColor.a; }},
        {"finishColorVarianceRed", 0.5625, [](const ParticleDesc& d) { return d.endColorVar.r; }},
        {"finishColorVarianceGreen", 0.6875, [](const ParticleDesc& d) { return d.endColorVar.g; }},
        {"finishColorVarianceBlue", 0.8125, [](const ParticleDesc& d) { return d.endColorVar.b; }},
        {"finishColorVarianceAlpha", 0.9375, [](const ParticleDesc& d) { return d.endColorVar.a; }},
        {"maxRadius", 150, [](const ParticleDesc& d) { return d.maxRadius; }},
        {"maxRadiusVariance", 20, [](const ParticleDesc& d) { return d.maxRadiusVar; }},
        {"minRadius", 8, [](const ParticleDesc& d) { return d.minRadius; }},
        {"minRadiusVariance", 2, [](const ParticleDesc& d) { return d.minRadiusVar; }},
        {"rotatePerSecond", -90, [](const ParticleDesc& d) { return d.rotatePerSecond; }},
        {"rotatePerSecondVariance", 10, [](const ParticleDesc& d) { return d.rotatePerSecondVar; }},
        {"blendFuncSource", 1, [](const ParticleDesc& d) { return d.blendSrc; }},
        {"blendFuncDestination", 0x0301, [](const ParticleDesc& d) { return d.blendDst; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ParticleDescResult r = eng::parseParticleDesc(doc(kTexture + entry(c.key, real(c.value))));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(c.get(r.desc), c.value);
        // If the default were the same value, the check above would pass even with the key unread.
        EXPECT_NE(c.get(ParticleDesc{}), c.value) << "the default would hide a missing mapping";
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    }
    // With a texture name alone the document is complete; the other fields keep their defaults.
    ParticleDescResult r = eng::parseParticleDesc(doc(kTexture));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.desc.textureFileName, "fire.png");
    EXPECT_FALSE(r.desc.embeddedImage.has_value());
}

// Out-of-range numbers go to the nearest limit, while text, nan and infinity leave the default.
// Some values are accepted silently: a duration of -1, a finish size of -1, and a number written
// as a string. A negative variance loses its sign, so -0.5 becomes 0.5, and a colour variance of
// -2 becomes 2 and is then clamped to 1. The value 776 is taken as a blend source but refused as a
// destination.
TEST(ParticleDesc, AbsurdValuesAreClampedWithAWarning) {
    // Read from the type, so the cases that fall back still hold if a default changes.
    const ParticleDesc defaults;
    const struct {
        const char* key;
        // Written out as XML because the cases differ in element type as well as value. The last
        // two blend values do not fit a 32-bit int and must still end at the default.
        std::string valueXml;
        Getter get;
        double expected;
        const char* warning;  // nullptr: accepted silently
    } cases[] = {
        {"maxParticles", "<integer>50000</integer>", [](const ParticleDesc& d) { return d.maxParticles; }, 2000,
         "clamped to 2000"},
        {"maxParticles", "<integer>0</integer>", [](const ParticleDesc& d) { return d.maxParticles; }, 1,
         "clamped to 1"},
        {"maxParticles", "<real>nan</real>", [](const ParticleDesc& d) { return d.maxParticles; },
         double(defaults.maxParticles), "not a finite"},
        {"maxParticles", "<string>many</string>", [](const ParticleDesc& d) { return d.maxParticles; },
         double(defaults.maxParticles), "not a finite"},
        {"maxParticles", "<string>40</string>", [](const ParticleDesc& d) { return d.maxParticles; }, 40, nullptr},
        {"duration", "<real>-1</real>", [](const ParticleDesc& d) { return d.duration; }, -1, nullptr},
        {"duration", "<real>-3</real>", [](const ParticleDesc& d) { return d.duration; }, -1, "for ever"},
        {"duration", "<real>1e9</real>", [](const ParticleDesc& d) { return d.duration; }, 60, "clamped to 60"},
        {"emitterType", "<integer>7</integer>", [](const ParticleDesc& d) { return d.emitterType; }, 0, "unknown"},
        {"particleLifespan", "<real>3600</real>", [](const ParticleDesc& d) { return d.life; }, 60, "clamped to 60"},
        {"particleLifespan", "<real>inf</real>", [](const ParticleDesc& d) { return d.life; }, defaults.life,
         "not a finite"},
        {"particleLifespanVariance", "<real>-0.5</real>", [](const ParticleDesc& d) { return d.lifeVar; }, 0.5,
         nullptr},
        {"startParticleSize", "<real>1e7</real>", [](const ParticleDesc& d) { return d.startSize; }, 2048,
         "clamped to 2048"},
        {"startParticleSize", "<real>-4</real>", [](const ParticleDesc& d) { return d.startSize; }, 0, "clamped to 0"},
        {"finishParticleSize", "<real>-1</real>", [](const ParticleDesc& d) { return d.endSize; }, -1, nullptr},
        {"finishParticleSize", "<real>-2</real>", [](const ParticleDesc& d) { return d.endSize; }, 0, "clamped to 0"},
        {"startColorRed", "<real>3</real>", [](const ParticleDesc& d) { return d.startColor.r; }, 1, "clamped to 1"},
        {"finishColorAlpha", "<real>-0.5</real>", [](const ParticleDesc& d) { return d.endColor.a; }, 0,
         "clamped to 0"},
        {"startColorVarianceBlue", "<real>-2</real>", [](const ParticleDesc& d) { return d.startColorVar.b; }, 1,
         "clamped to 1"},
        {"speed", "<real>1e30</real>", [](const ParticleDesc& d) { return d.speed; }, 1e5, "clamped"},
        {"gravityy", "<real>-1e30</real>", [](const ParticleDesc& d) { return d.gravity.y; }, -1e5, "clamped"},
        {"blendFuncSource", "<integer>12345</integer>", [](const ParticleDesc& d) { return d.blendSrc; },
         double(defaults.blendSrc), "not a GL blend factor"},
        {"blendFuncSource", "<integer>776</integer>", [](const ParticleDesc& d) { return d.blendSrc; }, 776, nullptr},
        {"blendFuncDestination", "<integer>776</integer>", [](const ParticleDesc& d) { return d.blendDst; },
         double(defaults.blendDst), "not a GL blend factor"},
        {"blendFuncDestination", "<real>771.5</real>", [](const ParticleDesc& d) { return d.blendDst; },
         double(defaults.blendDst), "not a GL blend factor"},
        {"blendFuncSource", "<real>4.1e18</real>", [](const ParticleDesc& d) { return d.blendSrc; },
         double(defaults.blendSrc), "not a GL blend factor"},
        {"blendFuncDestination", "<integer>-3000000000</integer>", [](const ParticleDesc& d) { return d.blendDst; },
         double(defaults.blendDst), "not a GL blend factor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.valueXml);
        ParticleDescResult r = eng::parseParticleDesc(doc(kTexture + entry(c.key, c.valueXml)));
        ASSERT_TRUE(r.ok()) << r.error;
        // Both sides are narrowed to float, so the comparison is made at that precision whatever
        // the field's type.
        EXPECT_FLOAT_EQ(float(c.get(r.desc)), float(c.expected));
        if (c.warning) {
            // Exactly one warning, naming both the key and the reason, so that whoever made the
            // file can find the entry. ASSERT is used because the next lines index the list.
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_NE(r.warnings[0].find(c.key), std::string::npos) << r.warnings[0];
            EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
        } else {
            EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
        }
    }
}

// The derived rate replaces the whole pool once per lifetime: 100 particles living 2 s need 50 a
// second. Ten living 0.001 s would need 10000, but the limit is the pool times 60, which is 600. A
// lifetime of zero gives a rate of zero and not a division by zero.
TEST(ParticleDesc, EmissionRateIsPoolOverLifetime) {
    const struct {
        int maxParticles;
        double life;
        float rate;
    } cases[] = {
        {100, 2, 50},
        {30, 0.5, 60},
        {10, 0.001, 600},  // under a frame: the whole pool each 1/60 s, no more
        {10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxParticles) + " / " + std::to_string(c.life));
        ParticleDescResult r = eng::parseParticleDesc(
            doc(kTexture + entry("maxParticles", real(c.maxParticles)) + entry("particleLifespan", real(c.life))));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_FLOAT_EQ(r.desc.emissionRate, c.rate);
    }
}

// A pool of 40 and a life of 0.8 s would give 50, so 400 shows that the given rate wins. The upper
// limit of 120000 is the largest pool, 2000, times 60; it does not follow this document's own
// pool, which would make it 2400. Negative rates become 0.
TEST(ParticleDesc, AnExplicitRateOverridesAndIsClamped) {
    const struct {
        double given;
        float rate;
    } cases[] = {{400, 400}, {1e9, 120000}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ParticleDescResult r =
            eng::parseParticleDesc(doc(kTexture + entry("maxParticles", real(40)) +
                                       entry("particleLifespan", real(0.8)) + entry("emissionRate", real(c.given))));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_FLOAT_EQ(r.desc.emissionRate, c.rate);
    }
}

TEST(ParticleDesc, EmbeddedPictureIsDecoded) {
    const eng::Image picture = smallPicture();
    const Bytes png = eng::encodePng(picture);
    // The same PNG is wrapped four ways, so the parser has to tell gzip, zlib and plain data apart
    // by content, and take both string and data elements.
    const struct {
        const char* name;
        std::string valueXml;
    } cases[] = {
        {"gzip in a string", "<string>" + base64(deflate(png, true)) + "</string>"},
        {"zlib in a string", "<string>" + base64(deflate(png, false)) + "</string>"},
        {"uncompressed", "<string>" + base64(png) + "</string>"},
        {"gzip in a data element", "<data>" + base64(deflate(png, true)) + "</data>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No file name: the embedded picture is the only texture.
        ParticleDescResult r = eng::parseParticleDesc(doc(entry("textureImageData", c.valueXml)));
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_TRUE(r.desc.embeddedImage.has_value());
        EXPECT_EQ(r.desc.embeddedImage->width, picture.width);
        EXPECT_EQ(r.desc.embeddedImage->height, picture.height);
        // PNG is lossless, so the decoded bytes must equal the source exactly, alpha included.
        EXPECT_EQ(r.desc.embeddedImage->rgba, picture.rgba);
        EXPECT_TRUE(r.warnings.empty());
    }
}

// Each kind of damage is parsed twice. With a file name beside it the description stays usable and
// the reason is a warning; without one there is no texture left, and the same reason becomes the
// error.
TEST(ParticleDesc, DamagedEmbeddedDataFallsBackToTheFileName) {
    const Bytes png = eng::encodePng(smallPicture());
    Bytes gz = deflate(png, true);
    // Half the stream keeps a valid gzip header, so the fault appears only while inflating.
    Bytes truncated(gz.begin(), gz.begin() + gz.size() / 2);
    Bytes flipped = gz;
    // The middle lies past the gzip header, so the compressed content is hit and not the format
    // detection.
    flipped[gz.size() / 2] ^= 0x5a;
    // Nine MiB of zeros compress to a few kilobytes, so the size limit has to be applied to the
    // inflated data and not to the payload. The last case cuts 20 bytes off the PNG before
    // compressing: inflating then succeeds and the picture decoder is the one to object.
    const struct {
        const char* name;
        std::string payload;
        const char* why;
    } cases[] = {
        {"not base64", "H4sI*not*base64", "invalid base64"},
        {"neither compressed nor a picture", base64({1, 2, 3, 4, 5, 6}), "unknown image format"},
        {"cut-off gzip", base64(truncated), "ends early"},
        {"damaged gzip", base64(flipped), "compressed data"},
        {"gzip of something else", base64(deflate(Bytes(100, 'x'), true)), "unknown image format"},
        {"inflates past the cap", base64(deflate(Bytes(9u << 20, 0), true)), "larger than"},
        {"picture cut short", base64(deflate(Bytes(png.begin(), png.end() - 20), false)), "PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = entry("textureImageData", "<string>" + c.payload + "</string>");

        ParticleDescResult withName = eng::parseParticleDesc(doc(kTexture + data));
        ASSERT_TRUE(withName.ok()) << withName.error;
        EXPECT_FALSE(withName.desc.embeddedImage.has_value());
        // One warning for the damage; falling back to the file name adds none of its own.
        ASSERT_EQ(withName.warnings.size(), 1u);
        EXPECT_NE(withName.warnings[0].find(c.why), std::string::npos) << withName.warnings[0];

        ParticleDescResult alone = eng::parseParticleDesc(doc(data));
        EXPECT_FALSE(alone.ok());
        EXPECT_NE(alone.error.find(c.why), std::string::npos) << alone.error;
    }
}

// These documents give no usable description. Embedded data made of blanks counts as absent, not
// as damaged, so it gets the same error as having no texture entry. A texture name given as an
// integer is not turned into text and also counts as missing.
TEST(ParticleDesc, DocumentLevelErrors) {
    const struct {
        const char* name;
        std::string xml;
        const char* error;
    } cases[] = {
        {"malformed", "<plist><dict><key>a</key>", "malformed XML"},
        {"root is an array", "<plist><array/></plist>", "root is not a dictionary"},
        {"no texture at all", doc(entry("maxParticles", "<integer>5</integer>")), "neither textureFileName"},
        {"blank embedded data only", doc(entry("textureImageData", "<string>  </string>")), "neither textureFileName"},
        {"texture name of the wrong type", doc(entry("textureFileName", "<integer>5</integer>")),
         "neither textureFileName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleDescResult r = eng::parseParticleDesc(c.xml);
        EXPECT_FALSE(r.ok());
        // Only a part of the message is compared, so its wording may grow around the quoted
        // phrase.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

}  // namespace
