#pragma once
#include "eng/layer.h"

class MenuLayer : public eng::Layer {
public:
    static MenuLayer* initMenuLayer();
    const char* typeName() const override { return "MenuLayer"; }
};
