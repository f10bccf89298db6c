#pragma once
// Layers: full-window nodes placed by their origin, with touches and the back key.
#include <vector>

#include "eng/node.h"
#include "eng/touch_dispatcher.h"

namespace eng {

class Layer : public Node, public TargetedTouchHandler, public AllTouchesHandler {
public:
    enum class TouchMode { AllAtOnce, OneByOne };

    static Layer* create();  // deferred release
    Layer();
    ~Layer() override;

    void onEnter() override;
    void onExit() override;
    const char* typeName() const override { return "Layer"; }

    // Touches: registered while the layer is on screen and enabled.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchMode(TouchMode mode) { touchMode_ = mode; }
    void setTouchPriority(int priority) { touchPriority_ = priority; }
    void setSwallowsTouches(bool swallows) { swallows_ = swallows; }
    // Registers the layer's handler; a layer may override it to register at its own priority.
    virtual void registerWithTouchDispatcher();
    void unregisterFromTouchDispatcher();

    bool onTouchBegan(Touch*) override { return false; }

    // The back key goes to one layer: the top-most in drawing order of those on screen
    // that listen for it. A layer listens while its back key is enabled; a layer that
    // holds the key with its handling off takes it and does nothing.
    void setBackKeyEnabled(bool enabled) { backKeyEnabled_ = enabled; }
    bool isBackKeyEnabled() const { return backKeyEnabled_; }
    void setBackKeyHeld(bool held) { backKeyHeld_ = held; }
    bool isBackKeyHeld() const { return backKeyHeld_; }
    virtual void onBackKey() {}

protected:
    bool touchEnabled_ = false;
    TouchMode touchMode_ = TouchMode::AllAtOnce;
    int touchPriority_ = 0;
    bool swallows_ = true;
    bool backKeyEnabled_ = false;
    bool backKeyHeld_ = false;
};

class Scene : public Node {
public:
    static Scene* create();
    Scene();
    const char* typeName() const override { return "Scene"; }
};

// Routes the Android back key.
class BackKeyDispatcher {
public:
    // Returns whether some layer took the key.
    bool dispatchBack();
    // The layer that would take the key now, or null.
    Layer* currentTarget() const;
};

}  // namespace eng
