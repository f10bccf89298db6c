#pragma once
// The application object: launch (art set, resolution, frame rate, the one scene),
// background and foreground. Also the table of art sets by screen size.
#include <string>

#include "eng/application.h"

struct Resource {
    float size[2];        // reference screen size of the set, width then height, in pixels
    char directory[100];  // asset directory of the set
};

extern const Resource smallResource;
extern const Resource mediumResource;
extern const Resource largeResource;
extern const Resource hugeResource;
extern const float designResolutionSize[2];

struct ArtSet {
    const Resource* resource;
    float contentScale;
};

// The art set for a frame width in pixels: every comparison strict.
ArtSet chooseArtSet(float frameWidth);

class AppDelegate : public eng::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // The first surface finishes launching. A later one (the drawing context was made
    // again) has every texture uploaded again and "event_come_to_foreground" posted;
    // nothing of the game's own runs then.
    void surfaceCreated(int widthPixels, int heightPixels) override;
    void enterBackground() override { applicationDidEnterBackground(); }
    void enterForeground() override { applicationWillEnterForeground(); }

private:
    bool launched_ = false;
};
