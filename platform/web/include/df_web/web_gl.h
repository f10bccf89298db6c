#pragma once
// WebGL 1 for the GLES 2 renderer. Emscripten links every gl* entry point into the program,
// so the loader the renderer asks for is a table of them by name.
#include "df_gles2/gl.h"

namespace df::web {

// An entry point by name ("glClear"), null for one the renderer does not use.
void* webGlProc(const char* name);

}  // namespace df::web
