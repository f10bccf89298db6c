/*
 * Makes the record on first request; a reset assigns fresh values into it, so pointers already
 * handed out stay valid.
 */
#include "shell/my_singleton.h"

namespace {
MySingleton* g_manager = nullptr;
}

MySingleton* MySingleton::sharedGameManager() {
    if (!g_manager) g_manager = new MySingleton();  // lives until the process ends
    return g_manager;
}

void MySingleton::resetForTests() { *sharedGameManager() = MySingleton(); }
