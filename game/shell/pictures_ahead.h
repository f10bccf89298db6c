#pragma once
// What the screens after the boot show, asked for while the logo and the splash are up:
// decoded off the main thread and uploaded a slice per frame, so the menu, the board and
// the result screen come up without decoding a picture in their first frame. Only looks
// ahead: a screen that finds a picture not ready loads it as it always did.
class GameScene;

// The boot's pictures, the menu's, the round's and the result screen's, in that order,
// the round's particle effects and the fonts of the score labels.
void preparePicturesForTheGame(const GameScene& root);
// The tip the next round opens with (the board has just put its own away).
void prepareNextTip(const GameScene& root);
