#include "shell/game_scene.h"

#include <algorithm>

#include "board/in_game_main_layer.h"
#include "bridge/host_calls.h"
#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/layer.h"
#include "eng/sprite.h"
#include "eng/sprite_frame.h"
#include "eng/user_default.h"
#include "model/power_tile_kinds.h"
#include "model/sound_files.h"
#include "screens/game_over_layer.h"
#include "screens/menu_layer.h"
#include "screens/pause_layer.h"
#include "session/session.h"
#include "ui/pictures_ahead.h"
#include "ui/screen_layout.h"

namespace {
constexpr int kLogoTag = 1000;

// The groups of files a host may still be bringing in as the game goes on (a browser streams
// the art set), by where the game waits for them: the splash's; the menu's with the round's
// start, so that a Play tapped as soon as the menu shows has its board and tip; the rest of
// what a round shows, before its tip gives way to the tiles.
constexpr const char* kWaitKey = "files in";
const std::vector<std::string>& groupsFor(Shell::FilesFor stage) {
    static const std::vector<std::string> splash = {"boot"}, menu = {"menu", "round"}, play = {"play"};
    switch (stage) {
        case Shell::FilesFor::Splash: return splash;
        case Shell::FilesFor::Menu: return menu;
        case Shell::FilesFor::Play: break;
    }
    return play;
}

bool allReady(const std::vector<std::string>& groups) {
    eng::FileUtils* files = eng::FileUtils::get();
    return std::all_of(groups.begin(), groups.end(), [files](const std::string& g) { return files->filesReady(g); });
}
}  // namespace

eng::Scene* GameScene::scene() {
    eng::Scene* s = eng::Scene::create();
    auto* root = new GameScene();
    s->addChild(root);
    // The scene holds the layer now, so the reference that came with new is given up; before
    // addChild nothing else would hold it.
    root->release();
    return s;
}

GameScene* GameScene::sharedScene() {
    Session* s = Session::current();
    return s ? static_cast<GameScene*>(s->root) : nullptr;
}

GameScene::GameScene() {
    Session& session = *Session::current();
    // Before anything else: the workers decode what the boot and the screens after it show
    // while the rest of the set-up runs.
    preparePicturesForTheGame(session);

    session.userDefault = eng::userDefault();
    session.readGameData();

    session.isSoundOn = true;
    session.isPaused = false;
    session.isGameRunning = false;

    // The effect atlases: the board looks their frames up by name in the frame cache.
    addChild(eng::SpriteBatchNode::create("Effects1.png", 100), 0, 6);
    addChild(eng::SpriteBatchNode::create("Effects2.png", 100), 0, 7);
    eng::SpriteFrameCache::get()->addSpriteFramesWithFile("Effects1.plist");
    eng::SpriteFrameCache::get()->addSpriteFramesWithFile("Effects2.plist");

    eng::Audio* audio = eng::Audio::get();
    for (const sounds::SoundFile* sound : sounds::kSoundFiles) {
        switch (sound->preload) {
            case sounds::Preload::Effect: audio->preloadEffect(sound->file); break;
            case sounds::Preload::Music: audio->preloadBackgroundMusic(sound->file); break;
            case sounds::Preload::No: break;
        }
    }

    session.root = this;
    session.shell = this;

    startBootSequence();

    resetPowerUpSwitches(session.switches);
    session.tipIndex = 0;
    session.loadHintIndexArray();

    session.userDefault->flush();
    session.readGameData();
}

GameScene::~GameScene() {
    // The root layer lives as long as its session; it goes first when the game is torn down.
    Session* s = Session::current();
    if (s && s->root == this) {
        s->root = nullptr;
        s->shell = nullptr;
    }
}

void GameScene::startBootSequence() {
    const eng::Size w = eng::Director::get()->getWinSize();
    const float frameHeight = eng::Director::get()->getFrameSize().height;
    const bool hd = frameHeight > 850 && frameHeight < 860;
    eng::Sprite* background = eng::Sprite::create(hd ? "Menu_bg_hd.png" : "Menu_bg.png");
    background->setPosition(w.width / 2, w.height / 2);
    addChild(background, 200);

    // Other frames taller than 854 points keep the logo where the 854-point windows have it on
    // the centred background, 213.5 points under its middle.
    const bool listed = screen_layout::isListedFrame(eng::Director::get()->getFrameSize());
    const float logoY = listed ? w.height / 4 : std::max(w.height / 4, w.height / 2 - 213.5f);
    background->runAction(eng::Sequence::create({
        eng::CallFunc::create([this, w, logoY] {
            companyLogo = eng::Sprite::create("logo.png");
            companyLogo->setPosition(w.width / 2, logoY);
            addChild(companyLogo, 201, kLogoTag);
        }),
        eng::DelayTime::create(2.0),
        eng::CallFunc::create([this] {
            if (eng::Node* logo = getChildByTag(kLogoTag)) logo->runAction(eng::FadeOut::create(2.0));
        }),
        eng::DelayTime::create(2.0),
        eng::CallFunc::create([this, w, background] {
            removeChildByTag(kLogoTag, true);
            companyLogo = nullptr;
            afterFilesIn(background, FilesFor::Splash, [this, w] {
                eng::Sprite* splash = eng::Sprite::create("splash.png");
                splash->setPosition(w.width / 2, w.height / 2);
                addChild(splash, 201);
            });
        }),
        eng::DelayTime::create(3.0),
        eng::CallFunc::create(
            [this, background] { afterFilesIn(background, FilesFor::Menu, [this] { addMenuLayer(nullptr); }); }),
    }));
}

bool GameScene::filesIn(FilesFor stage) const {
    const eng::FileUtils* files = eng::FileUtils::get();
    const std::vector<std::string>& groups = groupsFor(stage);
    return std::none_of(groups.begin(), groups.end(),
                        [files](const std::string& g) { return files->groupOnItsWay(g); });
}

void GameScene::afterFilesIn(eng::Node* holder, FilesFor stage, std::function<void()> then) {
    const std::vector<std::string>& groups = groupsFor(stage);
    if (allReady(groups)) {
        then();
        return;
    }
    holder->pauseSchedulerAndActions();
    // Held until the wait ends: the screen that holds may be taken away meanwhile.
    holder->retain();
    schedule(kWaitKey, [this, holder, &groups, then = std::move(then)](float) {
        const bool gone = holder->getParent() == nullptr;
        if (!gone && !allReady(groups)) return;
        // The call may replace this very schedule: what it needs is taken out first.
        const std::function<void()> next = gone ? nullptr : then;
        unschedule(kWaitKey);
        holder->resumeSchedulerAndActions();
        holder->release();
        if (next) next();
    });
}

void GameScene::addMenuLayer(eng::Ref*) {
    // Holds the layer through the swap, since the removed children may include the one whose
    // action or button led here.
    eng::RefGuard keep(this);
    removeAllChildren(true);
    addChild(MenuLayer::initMenuLayer());
}

void GameScene::addGameLayer(eng::Ref*) {
    eng::RefGuard keep(this);
    prepareBoardPictures();
    removeAllChildren(true);
    addChild(InGameMainLayer::initGame());
}

void GameScene::playButtonSound() {
    if (Session::current()->isSoundOn) eng::Audio::get()->playEffect(sounds::kButtonClick.file);
}

void GameScene::callRateMe() { host_calls::goToRate(); }

void GameScene::openPauseOverlay() { addChild(PauseLayer::initPauseLayer()); }

void GameScene::showRoundResult(int score) { addChild(GameOverLayer::init(score), 10); }
