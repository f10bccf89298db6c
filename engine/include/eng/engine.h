#pragma once
// Whole-engine set-up and tear-down, for hosts and tests.
namespace eng {

// Destroys the running scene and every engine service (director, caches, audio module,
// notifications, search paths), so the next use starts clean.
void resetEngine();

}  // namespace eng
