#include "df_sdl/process_memory.h"

#include <cstdlib>  // names the C library: __GLIBC__

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace df::sdl {

void giveBigBlocksBack() {
#ifdef __GLIBC__
    // Set at all, the size stays where it is put: glibc's own starting point.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

}  // namespace df::sdl
