// Stand-in until the result screen lands: it only keeps the round's score.
#include "screens/game_over_layer.h"

GameOverLayer* GameOverLayer::init(int score) {
    auto* layer = new GameOverLayer();
    layer->score = score;
    layer->autorelease();
    return layer;
}
