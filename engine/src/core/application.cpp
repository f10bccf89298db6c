/*
 * Remembers the most recently constructed application for get(), while run() passes on the result
 * of applicationDidFinishLaunching().
 */
#include "eng/application.h"

namespace eng {

namespace {
Application* g_app = nullptr;
}

Application::Application() { g_app = this; }

Application::~Application() {
    if (g_app == this) g_app = nullptr;
}

Application* Application::get() { return g_app; }

bool Application::run() { return applicationDidFinishLaunching(); }

}  // namespace eng
