/*
 * Fills the table of GL functions by asking SDL for each one by name.
 */
#include "df_sdl/gl.h"

#include <SDL.h>

namespace df::sdl {

// Stops at the first function SDL cannot find and names it in missing, if given; entries loaded
// before it stay set.
bool Gl::load(const char** missing) {
#define DF_GL_LOAD(ret, name, args)                                                  \
    name = reinterpret_cast<ret(GL_APIENTRY*) args>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) {                                                                     \
        if (missing) *missing = "gl" #name;                                          \
        return false;                                                                \
    }
    DF_GL_FUNCTIONS(DF_GL_LOAD)
#undef DF_GL_LOAD
    return true;
}

}  // namespace df::sdl
