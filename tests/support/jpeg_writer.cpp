/*
 * Compresses raw samples into a JPEG held in memory and returns its bytes. The recipe's kind sets
 * both the colour space and, through componentsOf, the bytes per pixel; the two must agree, and
 * the row stride follows from them.
 */
#include "jpeg_writer.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>  // after <cstdio>, which it needs

namespace df::testing {

int componentsOf(JpegKind kind) { return kind == JpegKind::Gray ? 1 : kind == JpegKind::Rgb ? 3 : 4; }

std::vector<uint8_t> encodeJpeg(const JpegRecipe& recipe, const std::vector<uint8_t>& samples) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // Null and zero make jpeg_mem_dest allocate the buffer itself and grow it as needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(recipe.width);
    cinfo.image_height = JDIMENSION(recipe.height);
    cinfo.input_components = componentsOf(recipe.kind);
    cinfo.in_color_space = recipe.kind == JpegKind::Gray  ? JCS_GRAYSCALE
                           : recipe.kind == JpegKind::Rgb ? JCS_RGB
                                                          : JCS_CMYK;
    // The defaults depend on in_color_space, so it is set first; quality and progression then
    // adjust them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, recipe.quality, TRUE);
    if (recipe.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(recipe.width) * size_t(cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    // jpeg_destroy_compress leaves the output buffer to the caller, so it is freed here, after the
    // copy.
    std::free(buffer);
    return out;
}

}  // namespace df::testing
