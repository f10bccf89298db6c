// Stand-ins until the power-up rules and effects land: no power tile is made or fires.
// The success bookkeeping is part of the touch end and lives there.
#include "board/in_game_main_layer.h"

void InGameMainLayer::powerUpChecks() {}
void InGameMainLayer::updateLaneCharge() {}
void InGameMainLayer::announcePowerUp() {}
void InGameMainLayer::GenerateTimerPower() {}
void InGameMainLayer::GenerateSpalshPower() {}
void InGameMainLayer::GenerateStarPower() {}
void InGameMainLayer::GenerateSameTileRemove() {}
void InGameMainLayer::GenerateFiveGemPowerUp() {}
void InGameMainLayer::GenerateBomber() {}
void InGameMainLayer::GenerateRandomLaneTile() {}
void InGameMainLayer::retireTimedPowerTiles() {}

void InGameMainLayer::tapDispatch(eng::Vec2) {}
void InGameMainLayer::BombBlast(int, int) {}
void InGameMainLayer::LaneCleanerRow(int, int) {}
void InGameMainLayer::LaneCleanerCol(int, int) {}
void InGameMainLayer::StarPower(int, int) {}
void InGameMainLayer::SameTileRemove(Box*) {}
void InGameMainLayer::SpalshPower(int, int, int) {}
void InGameMainLayer::SpalshPowerAgain(int, int, int) {}
void InGameMainLayer::SplashPaint(int) {}
void InGameMainLayer::TimerPower(int, int) {}
