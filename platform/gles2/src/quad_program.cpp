/*
 * Compiles and links the shader pair for textured, tinted quads, and generates the index list to
 * draw them with. Attribute slots are bound before linking, so vertex data can use the kQuad
 * constants without querying the program. A failed step gives 0, with the reason in error when the
 * caller passed one.
 */
#include "df_gles2/quad_program.h"

namespace df::gles2 {

namespace {

// u_proj holds a scale in xy and an offset in zw: with scale 2/480 and offset -1, x 0 lands on -1
// and x 480 on 1.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_tex, v_uv) * v_color;
}
)";

GLuint compile(const Gl& gl, GLenum type, const char* src, std::string* error) {
    GLuint s = gl.CreateShader(type);
    gl.ShaderSource(s, 1, &src, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[512] = {};
        gl.GetShaderInfoLog(s, sizeof buf, nullptr, buf);
        if (error) *error = std::string("shader: ") + buf;
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildQuadProgram(const Gl& gl, std::string* error) {
    GLuint vs = compile(gl, GL_VERTEX_SHADER, kVertexShader, error);
    GLuint fs = vs ? compile(gl, GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!vs || !fs) {
        if (vs) gl.DeleteShader(vs);
        return 0;
    }
    GLuint p = gl.CreateProgram();
    gl.AttachShader(p, vs);
    gl.AttachShader(p, fs);
    gl.BindAttribLocation(p, kQuadPosition, "a_pos");
    gl.BindAttribLocation(p, kQuadTexCoord, "a_uv");
    gl.BindAttribLocation(p, kQuadColor, "a_color");
    gl.LinkProgram(p);
    // Shaders still attached are only marked for deletion; they go when the program does.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[512] = {};
        gl.GetProgramInfoLog(p, sizeof buf, nullptr, buf);
        if (error) *error = std::string("program: ") + buf;
        gl.DeleteProgram(p);
        return 0;
    }
    // Uniforms are set on the program in use, so this comes first; the program stays in use on
    // return.
    gl.UseProgram(p);
    gl.Uniform1i(gl.GetUniformLocation(p, "u_tex"), 0);
    return p;
}

// Each quad has four vertices and two triangles sharing the edge b+1 to b+2: quad 1 gives 4 5 6, 6
// 5 7. Indices are 16 bits, so quads must not exceed 16384, whose last vertex is 65535.
std::vector<GLushort> quadIndices(uint32_t quads) {
    std::vector<GLushort> idx(size_t(quads) * 6);
    for (uint32_t q = 0; q < quads; ++q) {
        const auto b = static_cast<GLushort>(q * 4);
        GLushort* o = &idx[size_t(q) * 6];
        o[0] = b;
        o[1] = GLushort(b + 1);
        o[2] = GLushort(b + 2);
        o[3] = GLushort(b + 2);
        o[4] = GLushort(b + 1);
        o[5] = GLushort(b + 3);
    }
    return idx;
}

}  // namespace df::gles2
