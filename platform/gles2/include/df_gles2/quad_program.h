#pragma once
// The shader program and index layout every quad is drawn with: a position, a texture
// coordinate and a premultiplied colour per vertex, the texture times the colour.
#include <cstdint>
#include <string>
#include <vector>

#include "df_gles2/gl.h"

namespace df::gles2 {

// Attribute locations, bound before linking.
constexpr GLuint kQuadPosition = 0, kQuadTexCoord = 1, kQuadColor = 2;

// Compiles and links the program in the current context and points its sampler at unit 0;
// its "u_proj" uniform maps points to clip space as (scale x, scale y, offset x, offset y).
// 0 with `error` set if the driver refuses.
GLuint buildQuadProgram(const Gl& gl, std::string* error = nullptr);

// Indices for `quads` quads, quad q on vertices 4q..4q+3 (bottom-left, bottom-right,
// top-left, top-right); 16-bit, so at most 16384 quads.
std::vector<GLushort> quadIndices(uint32_t quads);

}  // namespace df::gles2
