#pragma once
// The round result screen, laid over the board at the end of a round.
#include "eng/layer.h"

class GameOverLayer : public eng::Layer {
public:
    // Under deferred release: the caller adds it to the root layer.
    static GameOverLayer* init(int score);
    const char* typeName() const override { return "GameOverLayer"; }

    int score = 0;
};
