#pragma once
// Sprite-sheet descriptions: which rectangle of a texture holds each named frame.
#include <string>
#include <string_view>
#include <vector>

#include "eng/geometry.h"

namespace eng {

struct AtlasFrameDesc {
    std::string name;
    Rect frame;            // pixels in the texture, top-left origin; unrotated sprite extents
    Vec2 offset;           // trimmed centre relative to the untrimmed centre, pixels
    bool rotated = false;  // stored turned 90 degrees, so it covers frame.height x frame.width
    Size sourceSize;       // untrimmed size, pixels
};

struct AtlasDesc {
    std::string textureFileName;         // as written in the metadata; empty if absent
    Size textureSize;                    // from the metadata; zero if absent
    std::vector<AtlasFrameDesc> frames;  // in document order
    std::vector<std::string> rejected;   // one reason per frame left out
    std::string error;                   // the document as a whole is unusable
    bool ok() const { return error.empty(); }
};

// Reads format 2 ("frame", "offset", "rotated", "sourceSize"), its ancestors 0 and 1 and
// the later format 3 key names. A frame entry that cannot be read is listed in `rejected`.
AtlasDesc parseAtlas(std::string_view xml);

// Drops, listing each with its reason, any frame that does not lie inside the texture,
// has a non-positive size or carries a non-finite number.
void validateAtlasFrames(AtlasDesc& desc, int textureWidth, int textureHeight);

}  // namespace eng
