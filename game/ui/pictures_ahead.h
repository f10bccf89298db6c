#pragma once
// What the screens after the boot show, asked for while the logo and the splash are up:
// decoded off the main thread and uploaded a slice per frame, so the menu, the board and
// the result screen come up without decoding a picture in their first frame. Only looks
// ahead: a screen that finds a picture not ready loads it as it always did.
class Session;

// What the first frame shows, the boot's background and the logo, before the scene
// exists: the frame size, the content scale and the search path are already set.
void prepareFirstFramePictures();
// The boot's pictures, the menu's, the round's and the result screen's, in that order,
// the round's particle effects and the fonts of the score labels.
void preparePicturesForTheGame(const Session& session);
// The round's pictures that nothing draws while the result screen is up (the effect atlas,
// the insane banner) give their GPU storage back there...
void setBoardPicturesAside();
// ...and are decoded again ahead as a round begins, long before a chain or a streak shows them.
void prepareBoardPictures();
// What only the screens around a round draw (the menu's background, the result screen's
// panel) gives its GPU storage back as a round begins...
void setRoundPicturesAside();
// ...and is decoded again ahead, with the next round's tip, when the round ends or pauses:
// the screens that follow come after the time-up's sweep and fireworks, or a tap on the
// pause overlay.
void preparePicturesAfterTheRound(const Session& session);
