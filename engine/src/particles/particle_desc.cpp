/*
 * Turns plist text into a particle description with its numbers held to fixed ranges. The text is
 * parsed into a tree, and a Reader then copies known keys over the defaults, noting a warning
 * where a value had to be replaced or clamped. The emission rate is derived once pool size and
 * life are known. An error is kept for text that does not parse to a dictionary and for a
 * description left with neither a texture name nor a usable embedded picture.
 */
#include "eng/particle_desc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "eng/plist.h"
#include "files/base64_gzip.h"

namespace eng {
namespace {

using plist::Value;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kMaxSeconds = 60;
constexpr float kMaxSize = 2048;      // pixels; larger than any screen the game runs on
constexpr float kMaxMagnitude = 1e5;  // speeds, accelerations, angles, radii
// Serves twice: as the cap on unpacking a compressed picture and as the largest file given to the
// image decoder.
constexpr size_t kMaxInflatedBytes = 8u << 20;

std::string num(double v) {
    // %g keeps six significant digits, so the text fits the buffer easily; 1234567 shows as
    // 1.23457e+06.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Keeps references to the tree and the warning list, so both must outlive it. Its methods leave a
// field at its earlier value when the key is absent or unreadable.
class Reader {
public:
    Reader(const Value& root, std::vector<std::string>& warnings) : root_(root), warnings_(warnings) {}

    // Absent keys keep the default silently; unreadable or non-finite values keep it with a warning.
    bool read(const char* key, double& out) {
        const Value* v = root_.find(key);
        if (!v) return false;
        // NaN as the fallback sends an unreadable value and a stored non-finite one down the same
        // path.
        double d = v->asNumber(kNaN);
        if (!std::isfinite(d)) {
            warnings_.push_back(std::string(key) + " is not a finite number; using the default");
            return false;
        }
        out = d;
        return true;
    }

    void clamped(const char* key, float& field, double lo, double hi) {
        double d;
        if (!read(key, d)) return;
        field = float(clampWithWarning(key, d, lo, hi));
    }

    // Variances spread both ways, so the sign carries no meaning.
    void variance(const char* key, float& field, double hi) {
        double d;
        if (!read(key, d)) return;
        // The sign is dropped before the range check, so -5 becomes 5 without a warning.
        field = float(clampWithWarning(key, std::fabs(d), 0, hi));
    }

    void color(const char* prefix, Color4F& c, bool isVariance) {
        const char* channels[] = {"Red", "Green", "Blue", "Alpha"};
        float* fields[] = {&c.r, &c.g, &c.b, &c.a};
        for (int i = 0; i < 4; ++i) {
            // The key is prefix plus channel: "startColor" and "Red" give "startColorRed".
            std::string key = std::string(prefix) + channels[i];
            if (isVariance) {
                variance(key.c_str(), *fields[i], 1);
            } else {
                clamped(key.c_str(), *fields[i], 0, 1);
            }
        }
    }

    void blend(const char* key, int& field, bool isSource) {
        double d;
        if (!read(key, d)) return;
        static const int valid[] = {gl_blend::kZero,
                                    gl_blend::kOne,
                                    gl_blend::kSrcColor,
                                    gl_blend::kOneMinusSrcColor,
                                    gl_blend::kSrcAlpha,
                                    gl_blend::kOneMinusSrcAlpha,
                                    gl_blend::kDstAlpha,
                                    gl_blend::kOneMinusDstAlpha,
                                    gl_blend::kDstColor,
                                    gl_blend::kOneMinusDstColor,
                                    gl_blend::kConstantColor,
                                    gl_blend::kOneMinusConstantColor,
                                    gl_blend::kConstantAlpha,
                                    gl_blend::kOneMinusConstantAlpha,
                                    gl_blend::kSrcAlphaSaturate};
        // Leaves off the last entry for destinations, so kSrcAlphaSaturate has to stay at the end
        // of the list.
        const int count = isSource ? int(std::size(valid)) : int(std::size(valid)) - 1;  // saturate: source only
        // A whole number in int range first: converting any other double to int is undefined.
        const bool whole =
            d == std::floor(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max();
        if (whole && std::find(valid, valid + count, int(d)) != valid + count) {
            field = int(d);
            return;
        }
        // The field has not been touched, so the number reported is the default that stays in
        // force.
        warnings_.push_back(std::string(key) + " " + num(d) + " is not a GL blend factor; using " + num(field));
    }

    // Expects a finite d, which read ensures: NaN would fail both comparisons and come out as hi.
    double clampWithWarning(const char* key, double d, double lo, double hi) {
        if (d >= lo && d <= hi) return d;
        double to = d < lo ? lo : hi;
        warnings_.push_back(std::string(key) + " " + num(d) + " clamped to " + num(to));
        return to;
    }

private:
    const Value& root_;
    std::vector<std::string>& warnings_;
};

// "textureImageData": base64 text of a gzip or zlib stream of a PNG or JPEG file.
bool decodeEmbedded(const Value& v, Image& image, std::string& why) {
    std::vector<uint8_t> packed;
    // A plist data value already holds raw bytes; only a string has to go through base64.
    if (v.isData()) {
        packed = v.data();
    } else if (!detail::decodeBase64(v.asString(), packed, why)) {
        return false;
    }
    if (packed.empty()) {
        why = "no bytes";
        return false;
    }
    std::vector<uint8_t> file;
    if (detail::looksLikeGzip(packed.data(), packed.size()) || detail::looksLikeZlib(packed.data(), packed.size())) {
        // The cap bounds how far a small stream may expand in memory.
        if (!detail::inflateAuto(packed.data(), packed.size(), kMaxInflatedBytes, file, why)) return false;
    } else {
        file = std::move(packed);  // some writers store the picture uncompressed
    }
    // The image decoder gets limits of its own, since a small file can declare a huge picture. At
    // four bytes a pixel, 2048 by 2048 takes 16 MiB, which leaves room within the 64 MiB for
    // working memory.
    DecodeLimits limits;
    limits.maxInputBytes = kMaxInflatedBytes;
    limits.maxPixels = 2048ull * 2048;
    limits.maxMemoryBytes = 64u << 20;
    limits.maxScans = 16;
    DecodeResult decoded = decodeImage(file.data(), file.size(), limits);
    if (!decoded.ok()) {
        why = decoded.error;
        return false;
    }
    image = std::move(decoded.image);
    return true;
}

// True for an empty string as well, so an empty or whitespace-only picture entry counts as absent
// and not as a failed decode.
bool isBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

// Callers have to check ok() first: after an early error the description still holds its defaults,
// while a picture error comes after the other fields were filled in.
ParticleDescResult parseParticleDesc(std::string_view xml) {
    ParticleDescResult result;
    plist::ParseResult parsed = plist::parse(xml);
    if (!parsed.ok()) {
        result.error = parsed.error;
        return result;
    }
    if (!parsed.root.isDict()) {
        result.error = "root is not a dictionary";
        return result;
    }
    const Value& root = parsed.root;
    ParticleDesc& p = result.desc;
    Reader r(root, result.warnings);

    double d;
    // Clamped before rounding, so the result fits an int whatever the file says; 2.5 becomes 3 and
    // 5000 becomes 2000.
    if (r.read("maxParticles", d)) p.maxParticles = int(std::lround(r.clampWithWarning("maxParticles", d, 1, 2000)));
    if (r.read("duration", d)) {
        // Negative means endless: -5 is stored as -1 with a warning, and -1 itself passes
        // silently. A finite duration is capped, so 90 becomes 60.
        if (d < 0) {
            if (d != -1) result.warnings.push_back("duration " + num(d) + " taken as -1 (for ever)");
            p.duration = -1;
        } else {
            p.duration = float(r.clampWithWarning("duration", d, 0, kMaxSeconds));
        }
    }
    if (r.read("emitterType", d)) {
        // Compared as doubles, so a fraction such as 0.5 is reported as unknown instead of being
        // cut down to a valid type.
        if (d == double(kEmitterGravity) || d == double(kEmitterRadius)) {
            p.emitterType = int(d);
        } else {
            result.warnings.push_back("emitterType " + num(d) + " is unknown; using gravity");
            p.emitterType = kEmitterGravity;
        }
    }

    r.clamped("particleLifespan", p.life, 0, kMaxSeconds);
    r.variance("particleLifespanVariance", p.lifeVar, kMaxSeconds);
    r.clamped("angle", p.angle, -kMaxMagnitude, kMaxMagnitude);
    r.variance("angleVariance", p.angleVar, kMaxMagnitude);
    r.clamped("speed", p.speed, -kMaxMagnitude, kMaxMagnitude);
    r.variance("speedVariance", p.speedVar, kMaxMagnitude);
    r.clamped("gravityx", p.gravity.x, -kMaxMagnitude, kMaxMagnitude);
    r.clamped("gravityy", p.gravity.y, -kMaxMagnitude, kMaxMagnitude);
    r.clamped("radialAcceleration", p.radialAccel, -kMaxMagnitude, kMaxMagnitude);
    r.variance("radialAccelVariance", p.radialAccelVar, kMaxMagnitude);
    r.clamped("tangentialAcceleration", p.tangentialAccel, -kMaxMagnitude, kMaxMagnitude);
    r.variance("tangentialAccelVariance", p.tangentialAccelVar, kMaxMagnitude);
    r.variance("sourcePositionVariancex", p.posVar.x, kMaxMagnitude);
    r.variance("sourcePositionVariancey", p.posVar.y, kMaxMagnitude);

    r.clamped("startParticleSize", p.startSize, 0, kMaxSize);
    r.variance("startParticleSizeVariance", p.startSizeVar, kMaxSize);
    if (r.read("finishParticleSize", d)) {
        // -1 has to escape the clamp because it tells the emitter to keep the start size; any
        // other negative becomes 0.
        p.endSize = d == -1 ? -1.0f : float(r.clampWithWarning("finishParticleSize", d, 0, kMaxSize));
    }
    r.variance("finishParticleSizeVariance", p.endSizeVar, kMaxSize);
    r.clamped("rotationStart", p.startSpin, -kMaxMagnitude, kMaxMagnitude);
    r.variance("rotationStartVariance", p.startSpinVar, kMaxMagnitude);
    r.clamped("rotationEnd", p.endSpin, -kMaxMagnitude, kMaxMagnitude);
    r.variance("rotationEndVariance", p.endSpinVar, kMaxMagnitude);

    r.color("startColor", p.startColor, false);
    r.color("startColorVariance", p.startColorVar, true);
    r.color("finishColor", p.endColor, false);
    r.color("finishColorVariance", p.endColorVar, true);

    r.clamped("maxRadius", p.maxRadius, -kMaxMagnitude, kMaxMagnitude);
    r.variance("maxRadiusVariance", p.maxRadiusVar, kMaxMagnitude);
    r.clamped("minRadius", p.minRadius, -kMaxMagnitude, kMaxMagnitude);
    r.variance("minRadiusVariance", p.minRadiusVar, kMaxMagnitude);
    r.clamped("rotatePerSecond", p.rotatePerSecond, -kMaxMagnitude, kMaxMagnitude);
    r.variance("rotatePerSecondVariance", p.rotatePerSecondVar, kMaxMagnitude);

    r.blend("blendFuncSource", p.blendSrc, true);
    r.blend("blendFuncDestination", p.blendDst, false);

    // A life under one frame would ask for more than the whole pool every frame.
    p.emissionRate = p.life > 0 ? float(p.maxParticles / std::max(double(p.life), 1.0 / 60)) : 0.0f;
    // The derived rate renews the pool once per life: 100 particles living 2 seconds give 50 a
    // second. With a life of 0 the rate is 0, and an explicit emissionRate is ignored as well.
    if (p.life <= 0) result.warnings.push_back("particleLifespan is 0: no particle is emitted");
    // An explicit rate lets a short burst emit its whole pool within its duration.
    if (root.find("emissionRate") && p.life > 0) {
        // Starts from the derived rate, so an unreadable emissionRate falls back to it. The upper
        // limit equals the highest derived rate, 2000 particles at a life of 1/60 second.
        float rate = p.emissionRate;
        r.clamped("emissionRate", rate, 0, 120000);
        p.emissionRate = rate;
    }

    // A name that is not a string is passed over without a warning and counts as absent below.
    if (const Value* name = root.find("textureFileName"); name && name->isString())
        p.textureFileName = name->asString();
    const Value* embedded = root.find("textureImageData");
    const bool hasEmbedded =
        embedded && (embedded->isData() || (embedded->isString() && !isBlank(embedded->asString())));
    if (hasEmbedded) {
        Image image;
        std::string why;
        // A broken embedded picture is fatal only when no texture name is left to fall back on.
        // When both are present and good, both are kept, and the particle system tries the file
        // first.
        if (decodeEmbedded(*embedded, image, why)) {
            p.embeddedImage = std::move(image);
        } else if (!p.textureFileName.empty()) {
            result.warnings.push_back("textureImageData is unusable (" + why + "); only the texture file remains");
        } else {
            result.error = "textureImageData is unusable (" + why + ") and there is no textureFileName";
        }
    } else if (p.textureFileName.empty()) {
        result.error = "neither textureFileName nor textureImageData";
    }
    return result;
}

}  // namespace eng
