#include "screens/pause_layer.h"

PauseLayer* PauseLayer::initPauseLayer() {
    auto* p = new PauseLayer();
    p->autorelease();
    return p;
}
