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
    virtual void uploadTexture(uint32_t id, const Image& image) = 0;
    // A texture already uploaded whole changed in one rectangle: `region` now lies at
    // (x, y) of `whole` (top-left origin). Backends that can only upload whole textures
    // take `whole` again.
    virtual void uploadTextureRegion(uint32_t id, const Image& whole, int x, int y, const Image& region) {
        uploadTexture(id, whole);
    }
    virtual void destroyTexture(uint32_t id) = 0;
    // Draws one frame of the list; sizes in design points and device pixels.
    virtual void drawFrame(const RenderList& list, Size winSizePoints, Size framePixels) = 0;
};

}  // namespace eng
