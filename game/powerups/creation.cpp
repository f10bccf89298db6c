// When power tiles are earned, where they land, and how the timed ones expire.
#include <cstdlib>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/audio.h"
#include "shell/game_scene.h"
#include "shell/my_singleton.h"
#include "shell/sound_files.h"

namespace {

struct Generator {
    const char* names[4];
    int nameCount;
    int powerKind;
    bool InGameMainLayer::*onBoard;  // timed kinds only
    int InGameMainLayer::*createdSecond;
    int columnDraw;
    int rowDraw;
    int lastFillRow;
};

const Generator kTimer = {{"TimerTile"}, 1, Box::kTimer, &InGameMainLayer::timerTileOnBoard,
                          &InGameMainLayer::timerTileSecond, 7, 8, 7};
const Generator kSplash = {{"BigBombTileRed", "BigBombTileBlue", "BigBombTileBrown", "BigBombTileSilver"}, 4,
                           Box::kSplash, &InGameMainLayer::splashTileOnBoard, &InGameMainLayer::splashTileSecond,
                           6, 5, 8};
const Generator kStar = {{"StarPowerTile"}, 1, Box::kStar, &InGameMainLayer::starTileOnBoard,
                         &InGameMainLayer::starTileSecond, 6, 5, 8};
const Generator kRemover = {{"RedColorRemonedTile", "BlueColorRemonedTile", "YellowColorRemonedTile",
                             "PurpleColorRemonedTile"},
                            4, Box::kColourRemover, &InGameMainLayer::removerTileOnBoard,
                            &InGameMainLayer::removerTileSecond, 7, 8, 8};
const Generator kSuper = {{"redSuper", "greySuper", "brownSuper", "purpleSuper"}, 4, Box::kSuper, nullptr, nullptr,
                          7, 8, 8};
const Generator kBomber = {{"bomberTile"}, 1, Box::kBomber, nullptr, nullptr, 7, 8, 8};
const Generator kLane = {{"laneClearer"}, 1, Box::kLaneClearer, nullptr, nullptr, 7, 8, 7};

const char* const kPlainNames[4] = {"red", "grey", "brown", "purple"};

bool isPlain(const Box* b) { return b && b->powerKind == Box::kPlain; }

void makePowerTile(InGameMainLayer* board, const Generator& g) {
    if (g.onBoard && board->*g.onBoard) return;

    // As written, a drawn cell holding a power tile makes the generator run again with fresh
    // draws, which never ends when no plain tile is left in range; then nothing is made.
    bool plainInRange = false;
    for (int c = 0; c < g.columnDraw && !plainInRange; ++c) {
        for (int r = 0; r < g.rowDraw; ++r) {
            if (!board->grid[c][r] || isPlain(board->grid[c][r])) {
                plainInRange = true;
                break;
            }
        }
    }
    if (!plainInRange) return;

    // Redrawing in a loop takes the same draws as running the generator again would.
    for (;;) {
        const int c = static_cast<int>(lrand48() % g.columnDraw);
        const int r = static_cast<int>(lrand48() % g.rowDraw);
        Box* b = board->grid[c][r];
        if (b && b->powerKind != Box::kPlain) continue;
        if (b) board->removeTileAt(c, r);
        break;
    }

    for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
        for (int r = 0; r <= g.lastFillRow; ++r) {
            if (board->grid[c][r]) continue;
            const char* name = g.nameCount == 4 ? g.names[lrand48() % 4] : g.names[0];
            Box* tile = Box::box(name, true, true);
            board->grid[c][r] = tile;
            tile->powerKind = g.powerKind;
            tile->setPosition(board->cellPosition(tile, c, r));
            board->addChild(tile);
            if (g.powerKind == Box::kSuper) {
                const eng::Size s = tile->getContentSize();
                const int slot = tile->colourId - 1;
                if (slot >= 0 && slot < 5 && tile->superGlow[slot]) {
                    tile->superGlow[slot]->setPosition(s.height / 2, s.width / 2);
                }
            }
            if (g.onBoard) {
                board->*g.createdSecond = board->elapsedSeconds;
                board->*g.onBoard = true;
            }
        }
    }
}

}  // namespace

void InGameMainLayer::announcePowerUp() {
    if (!GameScene::sharedScene()->isSoundOn) return;
    eng::Audio* audio = eng::Audio::get();
    audio->setEffectsVolume(0.2f);
    audio->playEffect(sounds::kPowerUpEarned.file);
    audio->setEffectsVolume(1.0f);
}

void InGameMainLayer::powerUpChecks() {
    GameScene* root = GameScene::sharedScene();
    if (timerStreak == 4 && root->timerBonusOn) {
        announcePowerUp();
        timerStreak = 0;
        GenerateTimerPower();
    }
    if (splashStreak == 5 && root->splashBonusOn) {
        announcePowerUp();
        splashStreak = 0;
        GenerateSpalshPower();
    }
    if (starStreak == 4 && root->starBonusOn) {
        announcePowerUp();
        starStreak = 0;
        GenerateStarPower();
    }
    if (removerStreak == 6 && root->destroyerBonusOn) {
        announcePowerUp();
        removerStreak = 0;
        GenerateSameTileRemove();
    }
    if (chainLength > 4) GenerateFiveGemPowerUp();
    if (superTilesCleared > 1) GenerateBomber();
    if (superTilesCleared > 0) MySingleton::sharedGameManager()->currentScore += insaneBonusOn ? 1500 : 150;
}

void InGameMainLayer::updateLaneCharge() {
    chargeChainLength += chainLength;
    float step;
    switch (chargeChainLength) {
        case 3: step = 0.05f; break;
        case 4: step = 0.1f; break;
        case 5: step = 0.15f; break;
        case 6: step = 0.25f; break;
        case 7: step = 0.3f; break;
        case 8: step = 0.4f; break;
        case 9: step = 0.5f; break;
        default:
            if (chargeChainLength >= 10) {
                step = 0.65f;
            } else {
                step = laneCharge > 0 ? -0.05f : 0.0f;
            }
    }
    laneChargeStep = step;
    laneCharge += laneChargeStep;
}

void InGameMainLayer::GenerateTimerPower() { makePowerTile(this, kTimer); }
void InGameMainLayer::GenerateSpalshPower() { makePowerTile(this, kSplash); }
void InGameMainLayer::GenerateStarPower() { makePowerTile(this, kStar); }
void InGameMainLayer::GenerateSameTileRemove() { makePowerTile(this, kRemover); }
void InGameMainLayer::GenerateFiveGemPowerUp() { makePowerTile(this, kSuper); }
void InGameMainLayer::GenerateBomber() { makePowerTile(this, kBomber); }
void InGameMainLayer::GenerateRandomLaneTile() { makePowerTile(this, kLane); }

void InGameMainLayer::retireTimedPowerTiles() {
    struct Expiry {
        int powerKind;
        int InGameMainLayer::*createdSecond;
        int lifetime;  // retired once more ticks than this have passed
        bool InGameMainLayer::*onBoard;
    };
    static const Expiry kExpiries[] = {
        {Box::kTimer, &InGameMainLayer::timerTileSecond, 4, &InGameMainLayer::timerTileOnBoard},
        {Box::kColourRemover, &InGameMainLayer::removerTileSecond, 2, &InGameMainLayer::removerTileOnBoard},
        {Box::kSplash, &InGameMainLayer::splashTileSecond, 2, &InGameMainLayer::splashTileOnBoard},
        {Box::kStar, &InGameMainLayer::starTileSecond, 2, &InGameMainLayer::starTileOnBoard},
    };
    for (const Expiry& e : kExpiries) {
        if (elapsedSeconds - this->*e.createdSecond <= e.lifetime) continue;
        for (int c = 0; c < kColumns; ++c) {
            for (int r = 0; r < kRows; ++r) {
                Box* old = grid[c][r];
                if (!old || old->powerKind != e.powerKind) continue;
                removeTileAt(c, r);
                Box* tile = Box::box(kPlainNames[lrand48() % 4], true, true);
                grid[c][r] = tile;
                tile->setPosition(cellPosition(tile, c, r));
                addChild(tile, 2);
            }
        }
        this->*e.onBoard = false;
    }
}
