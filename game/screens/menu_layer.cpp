#include "screens/menu_layer.h"

MenuLayer* MenuLayer::initMenuLayer() {
    auto* m = new MenuLayer();
    m->autorelease();
    return m;
}
