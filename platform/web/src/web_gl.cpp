#include "df_web/web_gl.h"

#include <cstring>

namespace df::web {

void* webGlProc(const char* name) {
    if (!name) return nullptr;
        // NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a type and a parameter list
#define DF_WEB_GL_ENTRY(ret, fn, args) \
    if (std::strcmp(name, "gl" #fn) == 0) return reinterpret_cast<void*>(&gl##fn);
    DF_GL_FUNCTIONS(DF_WEB_GL_ENTRY)
#undef DF_WEB_GL_ENTRY
    // NOLINTEND(bugprone-macro-parentheses)
    return nullptr;
}

}  // namespace df::web
