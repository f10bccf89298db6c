#pragma once
// What the host's engine glue calls before and around the application object.
#include "eng/application.h"

// The renderer has a drawing surface of this size in pixels. The first time, the view
// takes the size and a session is opened on the current context with the application
// object, which launches; later (the drawing context was re-created) the session's
// application has the textures uploaded again and "event_come_to_foreground" posted.
// Nothing of the game's own runs then.
void shellSurfaceCreated(int widthPixels, int heightPixels);
// Before the first surface, while the host still opens its window and drawing context:
// the art set for a frame of this size is chosen and the pictures of the first frame
// start decoding, so that the first frame waits less for them. Only looks ahead: the
// launch at shellSurfaceCreated is the same with it and without it.
void shellLookAhead(int widthPixels, int heightPixels);
void shellEnterBackground();
void shellEnterForeground();
// Closes the session, and the application object with it (its audio module ends); for
// hosts that quit and tests.
void shellShutdown();
bool shellStarted();

// The application a backend runs: surface, background, foreground and shutdown above.
// It holds nothing; each call reaches the current context's session.
eng::Application& gameApplication();
