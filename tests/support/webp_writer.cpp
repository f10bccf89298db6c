/*
 * Encodes RGBA bytes to a lossless WebP in memory through libwebp's picture and memory writer.
 */
#include "webp_writer.h"

#include <webp/encode.h>

namespace df::testing {

std::vector<uint8_t> encodeWebpLossless(int width, int height, const std::vector<uint8_t>& rgba, int effort) {
    std::vector<uint8_t> out;
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, effort) || !WebPPictureInit(&picture))
        return out;
    // Without it the encoder rewrites the colour of fully transparent pixels.
    config.exact = 1;
    // Lossless coding works on ARGB; left off, the import would convert to YUV and lose colour.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The size test comes first, so the import cannot read past the end of a short vector.
    if (rgba.size() == size_t(width) * size_t(height) * 4 && WebPPictureImportRGBA(&picture, rgba.data(), width * 4) &&
        WebPEncode(&config, &picture))
        out.assign(writer.mem, writer.mem + writer.size);
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return out;
}

}  // namespace df::testing
