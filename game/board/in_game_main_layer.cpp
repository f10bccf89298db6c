// Stand-in until the board's set-up lands: an empty board layer.
#include "board/in_game_main_layer.h"

namespace {
InGameMainLayer* g_board = nullptr;
}

// The board is under deferred release, so the caller must add it to a parent or retain it.
InGameMainLayer* InGameMainLayer::initGame() {
    auto* l = new InGameMainLayer();
    l->autorelease();
    return l;
}

InGameMainLayer* InGameMainLayer::sharedScene() { return g_board; }
InGameMainLayer::InGameMainLayer() { g_board = this; }
InGameMainLayer::~InGameMainLayer() {
    // A newer board may be built before the old one is destroyed; the check keeps the old one from
    // clearing the newer pointer.
    if (g_board == this) g_board = nullptr;
}
void InGameMainLayer::onBackKey() {}
void InGameMainLayer::onTouchesBegan(const std::vector<eng::Touch*>&) {}
void InGameMainLayer::onTouchesMoved(const std::vector<eng::Touch*>&) {}
void InGameMainLayer::onTouchesEnded(const std::vector<eng::Touch*>&) {}
