#pragma once
// The application object: launch (art set, resolution, frame rate, the one scene),
// background and foreground. Also the table of art sets by screen size.
#include <string>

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

class AppDelegate {
public:
    AppDelegate() = default;
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;
    // Returns true once the single scene runs.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
};
