// Under AddressSanitizer only. SDL and Mesa unload the GL driver's modules when a context
// goes; LeakSanitizer then finds the blocks those modules still pointed at from their own
// data and reports them from an unknown module. Keeping every module loaded lets it see
// those pointers, so a leak it reports here is a real one. Mesa's LLVM frees some of its
// buffers from operator new with free(), which is its own mismatch, not ours; and under
// X11 SDL's D-Bus connection keeps a block that libdbus never frees.
// Leak checking is off for this binary alone: LeakSanitizer stops every thread to scan
// them, and on a loaded machine its tracer can crash among llvmpipe's worker threads
// after every test has passed. The game's and the engine's leaks are still checked by
// the other test binaries, which run the same code without a GL driver.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int dlclose(void*) { return 0; }
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0:detect_leaks=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
