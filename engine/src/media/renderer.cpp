/*
 * Gives a texture its storage by uploading a zero-filled picture of the asked size, four bytes per
 * pixel.
 */
#include "eng/backend/renderer.h"

#include "eng/image.h"

namespace eng {

void Renderer::allocateTexture(uint32_t id, int width, int height) {
    if (width <= 0 || height <= 0) return;
    Image blank;
    blank.width = width;
    blank.height = height;
    blank.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    uploadTexture(id, blank);
}

}  // namespace eng
