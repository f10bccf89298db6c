/*
 * Keeps one list of GL calls and turns it into a struct with a function pointer for each row. The
 * list is a macro, so the members and any other code that must visit every entry come from the
 * same rows and cannot drift apart. A backend makes its context current, passes its name lookup to
 * load(), and the renderer then calls through the members, as in gl.Clear(mask). The order
 * matters: the pointers start null, and no call may go through them until load() has returned
 * true.
 */
#pragma once
// The GLES 2.0 entry points the renderer uses, fetched from the current context through
// the backend's loader, so one renderer serves GLX, EGL, the offscreen driver and WebGL.
#include <GLES2/gl2.h>

namespace df::gles2 {

// Applies the macro X once to each row: return type, name without the gl prefix, and parameter
// list. The list keeps its own parentheses so that its commas do not split it, and X gets three
// arguments however many parameters the call takes. A new call needs just a new row, but its types
// must match GLES2/gl2.h exactly: the loader hands back a plain void*, so the compiler cannot
// notice a wrong signature. Each row but the last ends in a backslash, and a // comment inside the
// list would swallow the rows after it, because lines are joined before comments are removed.
#define DF_GL_FUNCTIONS(X)                                                                               \
    X(void, ActiveTexture, (GLenum))                                                                     \
    X(void, AttachShader, (GLuint, GLuint))                                                              \
    X(void, BindAttribLocation, (GLuint, GLuint, const GLchar*))                                         \
    X(void, BindBuffer, (GLenum, GLuint))                                                                \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                           \
    X(void, BindTexture, (GLenum, GLuint))                                                               \
    X(void, BlendFunc, (GLenum, GLenum))                                                                 \
    X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                       \
    X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                                  \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                          \
    X(void, Clear, (GLbitfield))                                                                         \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                            \
    X(void, CompileShader, (GLuint))                                                                     \
    X(GLuint, CreateProgram, (void))                                                                     \
    X(GLuint, CreateShader, (GLenum))                                                                    \
    X(void, DeleteBuffers, (GLsizei, const GLuint*))                                                     \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                                \
    X(void, DeleteProgram, (GLuint))                                                                     \
    X(void, DeleteShader, (GLuint))                                                                      \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                    \
    X(void, Disable, (GLenum))                                                                           \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                        \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                        \
    X(void, Enable, (GLenum))                                                                            \
    X(void, EnableVertexAttribArray, (GLuint))                                                           \
    X(void, Finish, (void))                                                                              \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                               \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                              \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                         \
    X(void, GenTextures, (GLsizei, GLuint*))                                                             \
    X(GLenum, GetError, (void))                                                                          \
    X(void, GetIntegerv, (GLenum, GLint*))                                                               \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                     \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                      \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                      \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                       \
    X(const GLubyte*, GetString, (GLenum))                                                               \
    X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                                \
    X(void, LinkProgram, (GLuint))                                                                       \
    X(void, PixelStorei, (GLenum, GLint))                                                                \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                         \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                   \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                         \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))    \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                      \
    X(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
    X(void, Uniform1i, (GLint, GLint))                                                                   \
    X(void, Uniform4f, (GLint, GLfloat, GLfloat, GLfloat, GLfloat))                                      \
    X(void, UseProgram, (GLuint))                                                                        \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))               \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))

// A plain table of pointers that owns no GL object: copying it copies the addresses, and
// destroying it frees nothing in the driver. After load() returns false at least one entry could
// not be had, so the table as a whole must not be drawn with. A caller that does not need the
// missing name can leave out the second argument.
struct Gl {
    // NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a type and a parameter list
#define DF_GL_MEMBER(ret, name, args) ret(GL_APIENTRY* name) args = nullptr;
    // The row X(void, Clear, (GLbitfield)) becomes void(GL_APIENTRY* Clear)(GLbitfield) = nullptr;
    // so members stand in row order and adding a row also changes the struct's layout for
    // everything that includes it. GL_APIENTRY carries the platform's calling convention; without
    // it the pointer types would not match the driver's functions where that convention is not the
    // default, as on 32-bit Windows. The helper macro is undefined right after use to keep it out
    // of including files, while DF_GL_FUNCTIONS stays defined for further expansions.
    DF_GL_FUNCTIONS(DF_GL_MEMBER)
#undef DF_GL_MEMBER
    // NOLINTEND(bugprone-macro-parentheses)

    // An entry point by name ("glClear"), or null: SDL_GL_GetProcAddress and the like.
    using ProcLoader = void* (*)(const char* name);
    // Fetches every entry point from the current context; false (with the missing name
    // in `missing`) if the driver lacks one.
    bool load(ProcLoader loader, const char** missing = nullptr);
};

}  // namespace df::gles2
