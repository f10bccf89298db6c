// Arbitrary bytes as a sprite-sheet plist. The parser must not fail on them beyond saying
// so, and the frames that validation keeps must lie inside the texture with a real size.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "eng/atlas_format.h"

namespace {

bool finite(float v) { return std::isfinite(v); }

void checkKept(const eng::AtlasDesc& desc, int width, int height) {
    for (const eng::AtlasFrameDesc& f : desc.frames) {
        const eng::Rect& r = f.frame;
        const float w = f.rotated ? r.size.height : r.size.width;
        const float h = f.rotated ? r.size.width : r.size.height;
        if (!finite(r.origin.x) || !finite(r.origin.y) || !finite(w) || !finite(h)) std::abort();
        if (!finite(f.offset.x) || !finite(f.offset.y)) std::abort();
        if (!finite(f.sourceSize.width) || !finite(f.sourceSize.height)) std::abort();
        if (w <= 0 || h <= 0) std::abort();
        if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + w > float(width) || r.origin.y + h > float(height))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    eng::AtlasDesc desc = eng::parseAtlas(xml);
    if (!desc.ok()) return 0;
    // Against the size the document names, when it names a sane one, and a small texture.
    const float tw = desc.textureSize.width, th = desc.textureSize.height;
    if (tw >= 1 && th >= 1 && tw <= 8192 && th <= 8192) {
        eng::AtlasDesc copy = desc;
        eng::validateAtlasFrames(copy, int(tw), int(th));
        checkKept(copy, int(tw), int(th));
    }
    const size_t before = desc.frames.size() + desc.rejected.size();
    eng::validateAtlasFrames(desc, 256, 256);
    checkKept(desc, 256, 256);
    // A dropped frame is listed with its reason, never lost silently.
    if (desc.frames.size() + desc.rejected.size() != before) std::abort();
    return 0;
}
