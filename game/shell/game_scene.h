#pragma once
// The root layer: the one child of the game's only scene. It loads the shared effect
// atlases and sounds, plays the boot sequence, switches full screens, holds the flags the
// screens share, the saved-progress mirrors and the friend mailbox.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eng/key_value_store.h"
#include "eng/layer.h"

namespace eng {
class Scene;
class Sprite;
}  // namespace eng

class GameScene : public eng::Layer {
public:
    static eng::Scene* scene();
    static GameScene* sharedScene();

    GameScene();
    ~GameScene() override;
    const char* typeName() const override { return "GameScene"; }

    void addMenuLayer(eng::Ref* sender);
    void addGameLayer(eng::Ref* sender);
    void playButtonSound();
    void callRateMe();
    void loadHintIndexArray();
    // The in-game tip picture of a number of hintIndexArray.
    static std::string tipPictureName(int number);

    // Saved progress.
    void readGameData();
    void writeGameData();
    void resetGameData();
    void addCoin(int type);

    eng::KeyValueStore* userDefault = nullptr;
    bool isSoundOn = true;
    bool isPaused = false;
    bool isGameRunning = false;
    int lastScore = 0;
    bool timerBonusOn = true;
    bool splashBonusOn = false;
    bool starBonusOn = false;
    bool destroyerBonusOn = false;
    int tipIndex = 0;
    int hintIndexArray[7] = {1, 2, 3, 4, 5, 6, 7};
    bool leaderboardFromMenu = false;
    eng::Sprite* companyLogo = nullptr;

    // Mirrors of the saved keys.
    int global_GameRounds = 0;
    int global_CurrentLevel = 0;
    int global_HighScore = 0;
    int global_TotalStar = 0;
    int global_CurrentLevelStarCount = 0;
    int global_TotalCoins = 0;
    int global_GoldBricks = 0;
    bool global_InfiniteLife = false;
    int global_Life = 0;
    double global_StartTime = 0;
    int global_isTimeAdded = 0;
    int global_CountLaneClear = 0;
    int global_CountTimerUsed = 0;
    int global_CountStarUsed = 0;
    int global_CountSplashUsed = 0;

    // The friend mailbox: the one friend the host delivered last.
    int friendRank = 0;
    std::vector<uint8_t> friendPhotoData;  // JPEG bytes until the leaderboard has decoded them
    int friendPhotoLength = 0;
    int friendPhotoWidth = 0;
    int friendPhotoHeight = 0;
    int friendPhotoFlag = -1;
    std::string friendName;
    std::string friendScore;
    int friendCount = 0;
    bool friendCountReceived = false;

private:
    void startBootSequence();
    void afterFilesIn(eng::Node* boot, const std::vector<std::string>& groups, std::function<void()> then);
};
