// Arbitrary bytes as a particle plist. A description the parser accepts must be safe to
// run: every number in its range and finite, a texture named or embedded and decoded.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "eng/particle_desc.h"

namespace {

// Infinity and NaN both abort, which a fuzzer reports as a failure.
void finite(float v) {
    if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const eng::ParticleDescResult r =
        eng::parseParticleDesc(std::string_view(reinterpret_cast<const char*>(data), size));
    // Rejecting the plist is a normal outcome; only accepted descriptions are held to the checks
    // below.
    if (!r.ok()) return 0;
    const eng::ParticleDesc& d = r.desc;
    if (d.maxParticles < 1 || d.maxParticles > 2000) std::abort();
    for (float v :
         {d.duration,           d.life,      d.lifeVar,      d.angle,           d.angleVar,           d.speed,
          d.speedVar,           d.gravity.x, d.gravity.y,    d.radialAccel,     d.radialAccelVar,     d.tangentialAccel,
          d.tangentialAccelVar, d.posVar.x,  d.posVar.y,     d.startSize,       d.startSizeVar,       d.endSize,
          d.endSizeVar,         d.startSpin, d.startSpinVar, d.endSpin,         d.endSpinVar,         d.maxRadius,
          d.maxRadiusVar,       d.minRadius, d.minRadiusVar, d.rotatePerSecond, d.rotatePerSecondVar, d.emissionRate})
        finite(v);
    for (const eng::Color4F& c : {d.startColor, d.startColorVar, d.endColor, d.endColorVar})
        for (float v : {c.r, c.g, c.b, c.a}) finite(v);
    // NaN < 0 is false, so this test relies on the finite() pass above. Zero is accepted.
    if (d.emissionRate < 0) std::abort();
    // Either source is enough, and both together pass.
    if (d.textureFileName.empty() && !d.embeddedImage) std::abort();
    if (d.embeddedImage) {
        const eng::Image& im = *d.embeddedImage;
        // Four bytes a pixel: a 2 by 3 picture needs exactly 24. The sides are tested first, since
        // a negative one would turn huge as size_t, and are widened before the multiplication so
        // it is not done in int.
        if (im.width <= 0 || im.height <= 0 || im.rgba.size() != size_t(im.width) * size_t(im.height) * 4) std::abort();
    }
    return 0;
}
