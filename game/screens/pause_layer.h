#pragma once
#include "eng/layer.h"

class PauseLayer : public eng::Layer {
public:
    static PauseLayer* initPauseLayer();
    const char* typeName() const override { return "PauseLayer"; }
};
