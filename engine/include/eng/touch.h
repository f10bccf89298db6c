#pragma once
// One finger on the screen. Hosts send pixels with a top-left origin; handlers read design points.
#include "eng/geometry.h"
#include "eng/ref.h"

namespace eng {

class Touch : public Ref {
public:
    Touch(int id, Vec2 design) : id_(id), location_(design), previous_(design), start_(design) {}
    int getId() const { return id_; }
    // Design points, origin at the lower left of the screen.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Pixels on the view, top-left origin, as the host sent them.
    Vec2 getLocationInView() const;
    // Claimed at its beginning by a handler that swallows: all-touches handlers never see it.
    bool isSwallowed() const { return swallowed_; }
    void setSwallowed() { swallowed_ = true; }
    void moveTo(Vec2 design) {
        previous_ = location_;
        location_ = design;
    }

private:
    int id_;
    Vec2 location_, previous_, start_;
    bool swallowed_ = false;
};

}  // namespace eng
