/*
 * Resolves GL entry points one by one through the caller's loader and stops at the first it cannot
 * find, so the table may be used only after load() has returned true.
 */
#include "df_gles2/gl.h"

namespace df::gles2 {

bool Gl::load(ProcLoader loader, const char** missing) {
    if (!loader) {
        if (missing) *missing = "a loader";
        return false;
    }
    // NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a type and a parameter list
#define DF_GL_LOAD(ret, name, args)                                      \
    name = reinterpret_cast<ret(GL_APIENTRY*) args>(loader("gl" #name)); \
    if (!name) {                                                         \
        if (missing) *missing = "gl" #name;                              \
        return false;                                                    \
    }
    // One lookup per listed function, its name prefixed with gl.
    DF_GL_FUNCTIONS(DF_GL_LOAD)
#undef DF_GL_LOAD
    // NOLINTEND(bugprone-macro-parentheses)
    return true;
}

}  // namespace df::gles2
