#pragma once
// What the host's engine glue calls before and around the application object.
#include "eng/application.h"

// The renderer has a drawing surface of this size in pixels. The first time, the view
// takes the size, the application object is made and launched; later (the drawing
// context was re-created) the textures are uploaded again and
// "event_come_to_foreground" is posted. Nothing of the game's own runs then.
void shellSurfaceCreated(int widthPixels, int heightPixels);
// Before the first surface, while the host still opens its window and drawing context:
// the art set for a frame of this size is chosen and the pictures of the first frame
// start decoding, so that the first frame waits less for them. Only looks ahead: the
// launch at shellSurfaceCreated is the same with it and without it.
void shellLookAhead(int widthPixels, int heightPixels);
void shellEnterBackground();
void shellEnterForeground();
// Destroys the application object (its audio module ends); for hosts that quit and tests.
void shellShutdown();
bool shellStarted();

// The application a backend runs: surface, background, foreground and shutdown above,
// the application object made at the first surface and handed the rest.
eng::Application& gameApplication();
