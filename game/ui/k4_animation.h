#pragma once
// A layer that plays a numbered run of atlas frames on one sprite, for ever or a set
// number of times; a finite run takes the layer away when it is over.
#include "eng/layer.h"

namespace eng {
class Action;
class Sprite;
}  // namespace eng

class k4Animation : public eng::Layer {
public:
    // Under deferred release: callers only add it to a parent, which then owns it.
    static k4Animation* initK4Animation();
    bool initLayer();
    ~k4Animation() override;
    const char* typeName() const override { return "k4Animation"; }

    // Frames are "<prefix>0<i>.png" for i up to 9 and "<prefix><i>.png" from 10, looked up
    // in the frame cache. Frames the cache lacks are left out of the run; a missing first
    // frame leaves the sprite empty. repeat 0 plays for ever.
    void createAnimation(const char* prefix, int frameCount, float delay, int repeat);
    void setAnimPosition(int x, int y);
    // Removes the whole layer from its parent; does nothing once the sprite is gone.
    void releaseAnimation();

    static constexpr int kSpriteTag = 555;

    eng::Action* action = nullptr;  // not used once started
    eng::Sprite* sprite = nullptr;
};
