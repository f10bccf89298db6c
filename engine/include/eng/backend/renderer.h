#pragma once
// What a drawing backend implements. The engine names textures with its own ids;
// the backend keeps whatever GPU objects it needs for them.
#include <cstdint>

#include "eng/geometry.h"

namespace eng {

struct Image;
class RenderList;

class Renderer {
public:
    virtual ~Renderer() = default;
    // The whole texture, replacing whatever the id held.
    virtual void uploadTexture(uint32_t id, const Image& image) = 0;
    // Storage for a texture of this size whose pixels come later by regions; what a region
    // has not written yet is never drawn. Backends without it take a transparent picture.
    // The storage may be made later, off the drawing thread: see textureReady.
    virtual void allocateTexture(uint32_t id, int width, int height);
    // Whether the storage allocateTexture asked for is made. Regions sent, or frames drawn,
    // before it is wait for it; backends that make storage at once are always ready.
    virtual bool textureReady(uint32_t id) {
        (void)id;
        return true;
    }
    // `rows` (width × height RGBA pixels, rows packed) now lie at (x, y) of a texture made
    // by allocateTexture or uploadTexture (top-left origin).
    virtual void uploadTextureRegion(uint32_t id, int x, int y, int width, int height, const uint8_t* rows) = 0;
    virtual void destroyTexture(uint32_t id) = 0;
    // Draws one frame of the list; sizes in design points and device pixels.
    virtual void drawFrame(const RenderList& list, Size winSizePoints, Size framePixels) = 0;
};

}  // namespace eng
