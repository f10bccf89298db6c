/*
 * Connects layers to touch dispatch and finds the layer that answers the back key. A layer is
 * registered while it is running with touch enabled: onEnter and onExit handle the scene side,
 * setTouchEnabled a change in between. The back key goes to one layer, chosen by walking the
 * running scene anew each time.
 */
#include "eng/layer.h"

#include "eng/director.h"

namespace eng {

Layer* Layer::create() {
    auto* l = new Layer();
    l->autorelease();
    return l;
}

Layer::Layer() {
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    contentSize_ = Director::get()->getWinSize();
}

Layer::~Layer() { Director::get()->touchDispatcher().removeHandlersOf(this); }

void Layer::registerWithTouchDispatcher() {
    TouchDispatcher& td = Director::get()->touchDispatcher();
    if (touchMode_ == TouchMode::AllAtOnce) {
        td.addAllTouchesHandler(this, static_cast<AllTouchesHandler*>(this), touchPriority_);
    } else {
        td.addTargetedHandler(this, static_cast<TargetedTouchHandler*>(this), touchPriority_, swallows_);
    }
}

void Layer::unregisterFromTouchDispatcher() { Director::get()->touchDispatcher().removeHandlersOf(this); }

void Layer::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    // Outside a running scene the flag is enough; onEnter registers later.
    if (!running_) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        unregisterFromTouchDispatcher();
}

void Layer::onEnter() {
    // Parent before children, so children registered later answer first at equal priority.
    if (touchEnabled_) registerWithTouchDispatcher();
    Node::onEnter();
}

void Layer::onExit() {
    if (touchEnabled_) unregisterFromTouchDispatcher();
    Node::onExit();
}

Scene* Scene::create() {
    auto* s = new Scene();
    s->autorelease();
    return s;
}

Scene::Scene() {
    ignoreAnchor_ = true;
    anchor_ = {0.5f, 0.5f};
    contentSize_ = Director::get()->getWinSize();
}

namespace {
// Visits children with negative z, then the node, then the rest. Each match overwrites top, so the
// last one visited wins; this counts on children being sorted by z.
void collect(Node* n, Layer*& top) {
    if (!n->isRunning()) return;
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getZOrder() < 0; ++i) collect(kids[i], top);
    if (auto* l = dynamic_cast<Layer*>(n)) {
        if (l->isBackKeyEnabled() || l->isBackKeyHeld()) top = l;
    }
    for (; i < kids.size(); ++i) collect(kids[i], top);
}
}  // namespace

Layer* BackKeyDispatcher::currentTarget() const {
    Scene* s = Director::get()->getRunningScene();
    if (!s) return nullptr;
    Layer* top = nullptr;
    collect(s, top);
    return top;
}

bool BackKeyDispatcher::dispatchBack() {
    Layer* top = currentTarget();
    if (!top) return false;
    RefGuard keep(top);
    // A layer that merely holds the key still uses it up: nothing is called, yet the result is
    // true.
    if (top->isBackKeyEnabled()) top->onBackKey();
    return true;
}

}  // namespace eng
