/*
 * Copies the live state of the engine and the game into ordered JSON. dumpState gathers six
 * sections, each built by its own function from the director, the session, the manager record, the
 * board, the key-value store and the root layer. sceneTree instead starts at the running scene and
 * lets nodeTree descend through its children. A section whose object does not exist yet gives
 * null, an empty array or a fresh record, so a dump works before the launch too. Keys come out in
 * the order they are first assigned, so moving a line changes the printed bytes.
 */
#include "script/json_state.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "board/box.h"
#include "board/in_game_main_layer.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/key_value_store.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/node.h"
#include "eng/progress_timer.h"
#include "eng/user_default.h"
#include "model/power_tile_kinds.h"
#include "model/tile.h"
#include "session/my_singleton.h"
#include "session/session.h"
#include "shell/game_scene.h"

namespace df::player {

// Works to the nearest thousandth: 1.23456 becomes 1234.56, rounds to 1235 and gives 1.235.
// Infinities and NaN are handed back as they came, since rounding has no meaning for them.
double stable(double v) {
    if (!std::isfinite(v)) return v;
    const double r = std::round(v * 1000.0) / 1000.0;
    // A small negative such as -0.0004 rounds to -0.0, which equals zero but would print with its
    // sign. The comparison catches both zeros and returns the positive one.
    return r == 0 ? 0.0 : r;
}

namespace {

Json pair(double a, double b) { return Json::array({stable(a), stable(b)}); }

// One field of every power-tile kind that has it, in the order its owner declares them:
// the design's order, which the recorded dumps keep.
template <class Owner, class T>
void putPowerTileFields(Json& j, const Owner& owner, NamedField<Owner, T> PowerTileKind::*field) {
    // Only pointers to the field descriptions are collected, because they must be sorted before
    // any key is written: the JSON keeps insertion order.
    std::vector<const NamedField<Owner, T>*> fields;
    for (const PowerTileKind& kind : powerTileKinds()) {
        // A kind that lacks this field is left out altogether, so no null entry shows up for it.
        if (kind.*field) fields.push_back(&(kind.*field));
    }
    // Members declared later lie at higher addresses inside the same object, so sorting by address
    // gives the declaration order whatever order powerTileKinds() uses. std::less is used because
    // it orders any two pointers, where a plain < need not.
    std::sort(fields.begin(), fields.end(), [&owner](const auto* a, const auto* b) {
        return std::less<const void*>()(&(owner.*a->member), &(owner.*b->member));
    });
    for (const auto* f : fields) j[f->name] = owner.*f->member;
}

}  // namespace

// The sizes and the scale pass through stable(); the search paths, flags and frame count are
// written as they are.
Json directorState() {
    eng::Director* d = eng::Director::get();
    Json j;
    j["frameSize"] = pair(d->getFrameSize().width, d->getFrameSize().height);
    j["winSize"] = pair(d->getWinSize().width, d->getWinSize().height);
    j["contentScale"] = stable(d->getContentScaleFactor());
    j["searchPaths"] = eng::FileUtils::get()->getSearchPaths();
    j["paused"] = d->isPaused();
    j["animating"] = d->isAnimating();
    j["frameCount"] = d->frameCount();
    return j;
}

// The root layer is tested before the session is touched, and the session is taken to exist once
// the root does. Most values are copied under their member's name.
Json gameSceneState() {
    const GameScene* root = GameScene::sharedScene();
    if (!root) return nullptr;
    const Session& g = *Session::current();
    const Progress& p = g.progress;
    const FriendMailbox& m = g.mailbox;
    Json j;
    j["isSoundOn"] = g.isSoundOn;
    j["isPaused"] = g.isPaused;
    j["isGameRunning"] = g.isGameRunning;
    j["lastScore"] = g.lastScore;
    putPowerTileFields(j, g.switches, &PowerTileKind::powerSwitch);
    j["tipIndex"] = g.tipIndex;
    j["hintIndexArray"] = g.hintIndexArray;
    j["leaderboardFromMenu"] = g.leaderboardFromMenu;
    // For this pointer and the logo below only presence is reported, as an address would differ
    // from run to run.
    j["userDefault"] = g.userDefault != nullptr;
    j["companyLogo"] = root->companyLogo != nullptr;
    j["global_GameRounds"] = p.global_GameRounds;
    j["global_CurrentLevel"] = p.global_CurrentLevel;
    j["global_HighScore"] = p.global_HighScore;
    j["global_TotalStar"] = p.global_TotalStar;
    j["global_CurrentLevelStarCount"] = p.global_CurrentLevelStarCount;
    j["global_TotalCoins"] = p.global_TotalCoins;
    j["global_GoldBricks"] = p.global_GoldBricks;
    j["global_InfiniteLife"] = p.global_InfiniteLife;
    j["global_Life"] = p.global_Life;
    // The one floating value of this section that is rounded.
    j["global_StartTime"] = stable(p.global_StartTime);
    j["global_isTimeAdded"] = p.global_isTimeAdded;
    j["global_CountLaneClear"] = p.global_CountLaneClear;
    j["global_CountTimerUsed"] = p.global_CountTimerUsed;
    j["global_CountStarUsed"] = p.global_CountStarUsed;
    j["global_CountSplashUsed"] = p.global_CountSplashUsed;
    j["friendRank"] = m.friendRank;
    // The photo's bytes stay out of the dump; their number stands beside the separately kept
    // friendPhotoLength.
    j["friendPhotoData"] = m.friendPhotoData.size();
    j["friendPhotoLength"] = m.friendPhotoLength;
    j["friendPhotoWidth"] = m.friendPhotoWidth;
    j["friendPhotoHeight"] = m.friendPhotoHeight;
    j["friendPhotoFlag"] = m.friendPhotoFlag;
    j["friendName"] = m.friendName;
    j["friendScore"] = m.friendScore;
    j["friendCount"] = m.friendCount;
    j["friendCountReceived"] = m.friendCountReceived;
    return j;
}

// Never null, unlike the board and root layer sections, so a reader finds the same seven keys
// before and after the launch.
Json managerState() {
    // Before the launch there is no game; its record would start as a fresh one.
    static const GameManagerRecord kFresh;
    const GameManagerRecord* m = MySingleton::sharedGameManager();
    if (!m) m = &kFresh;
    Json j;
    j["currentScore"] = m->currentScore;
    j["isGameActive"] = m->isGameActive;
    j["roundCoins"] = m->roundCoins;
    j["isHelpOpen"] = m->isHelpOpen;
    j["isPopupOpen"] = m->isPopupOpen;
    j["isExitConfirmOpen"] = m->isExitConfirmOpen;
    j["isStartingGame"] = m->isStartingGame;
    return j;
}

namespace {

// A tile as the round holds it and as its sprite shows it.
Json tileState(const Tile& t, const Box& shown) {
    // Colour, power kind and the two flags come from the round's tile; name, position, visibility
    // and scale come from the sprite. Both must be alive, which boardState checks before it calls.
    Json j;
    j["name"] = shown.kindName();
    j["colourId"] = t.colourId;
    j["powerKind"] = t.powerKind;
    j["inChain"] = t.inChain;
    j["visited"] = t.visited;
    j["x"] = stable(shown.getPositionX());
    j["y"] = stable(shown.getPositionY());
    j["visible"] = shown.isVisible();
    j["scale"] = stable(shown.getScale());
    return j;
}

}  // namespace

// Mixes two sources under one flat object: the layer holds sprites and layout, its round holds the
// play state. The order of the lines below is the order of the keys.
Json boardState() {
    const InGameMainLayer* b = InGameMainLayer::sharedScene();
    if (!b) return nullptr;
    const Round& round = b->round();
    Json j;
// The key is the member's own spelling, so renaming a member also renames it in the dump.
#define DF_FIELD(name) j[#name] = b->name
#define DF_ROUND(name) j[#name] = round.name
#define DF_FLOAT(name) j[#name] = stable(round.name)
// Pointers are reduced to whether they are set, which keeps addresses out of the output.
#define DF_POINTER(name) j[#name] = b->name != nullptr
// One use can write several keys, one for each power-tile kind that has the given field.
#define DF_KIND_FIELDS(field) putPowerTileFields(j, round, &PowerTileKind::field)
    DF_FIELD(scoreLabelInsetX);
    DF_FIELD(hudTopInset);
    DF_FIELD(gridOriginX);
    DF_FIELD(gridOriginY);
    DF_ROUND(chainColour);
    DF_ROUND(chainLength);
    DF_ROUND(elapsedSeconds);
    DF_ROUND(scoredChainLength);
    DF_KIND_FIELDS(fired);
    DF_ROUND(coinReward);
    DF_ROUND(lastTouchEndSecond);
    DF_ROUND(chargeChainLength);
    DF_KIND_FIELDS(streak);
    DF_KIND_FIELDS(createdSecond);
    DF_FIELD(insaneSoundId);
    DF_ROUND(insaneBonusOn);
    DF_ROUND(touchActive);
    DF_KIND_FIELDS(onBoard);
    DF_ROUND(tapArmed);
    DF_ROUND(chainBroken);
    DF_FLOAT(laneCharge);
    DF_FLOAT(laneChargeStep);
    DF_POINTER(pauseMenu);
    // Lists of tiles and sprites are given by their length only.
    j["hintTiles"] = round.hintTiles.size();
    DF_POINTER(background);
    DF_POINTER(scoreLabel);
    DF_POINTER(insaneIndicator);
    DF_POINTER(insaneBlink);
    DF_POINTER(tipShade);
    DF_POINTER(tipPicture);
    DF_FIELD(tileLoadCount);
    DF_KIND_FIELDS(cleared);
    DF_ROUND(successStreak);
    DF_ROUND(secondsSinceMove);
    DF_ROUND(streakFirstSecond);
    DF_ROUND(streakTenthSecond);
    j["lastCell"] = pair(round.lastCell.x, round.lastCell.y);
    j["glowSprites"] = b->glowSprites.size();
    // Rounded by hand, because DF_FLOAT reads from the round and this member belongs to the layer.
    j["layoutOffsetY"] = stable(b->layoutOffsetY);
    DF_ROUND(ticksAfterStreak);
    DF_POINTER(timerBarBack);
    DF_POINTER(timerBar);
    j["sweepTiles"] = round.sweepTiles.size();
    DF_KIND_FIELDS(scratch);
#undef DF_FIELD
#undef DF_ROUND
#undef DF_FLOAT
#undef DF_POINTER
#undef DF_KIND_FIELDS
    // A cell whose sprite is no longer a child of the board is reported, not read: the
    // pointer may be stale, and a dump is what a bug report is made from.
    const std::unordered_set<const eng::Node*> children(b->getChildren().begin(), b->getChildren().end());
    // The outer array holds columns and the inner ones rows, so the cell at column 2, row 5 is
    // grid[2][5] in the output as well.
    Json grid = Json::array();
    for (int c = 0; c < InGameMainLayer::kColumns; ++c) {
        Json column = Json::array();
        for (int r = 0; r < InGameMainLayer::kRows; ++r) {
            const Tile* t = round.grid.at(c, r);
            const Box* shown = b->grid[c][r];
            // A cell counts as empty when either side is missing, so a tile without a sprite also
            // shows as null.
            if (!t || !shown) {
                column.push_back(nullptr);
            } else if (!children.count(shown)) {
                // The lookup above compares the address alone. The inner braces make a key and
                // value, so this is an object that cannot be mistaken for an empty cell.
                column.push_back(Json{{"detached", true}});
            } else {
                column.push_back(tileState(*t, *shown));
            }
        }
        grid.push_back(std::move(column));
    }
    j["grid"] = std::move(grid);
    return j;
}

Json storeState() {
    // This is the function's own list, so the keys and strings can be moved out of it below.
    std::vector<eng::KeyValueStore::Entry> entries = eng::userDefault()->entries();
    Json::object_t members;
    members.reserve(entries.size());
    // The store gives each key once, in order, so members are appended: the ordered map's
    // own insert would search every key before it, which is quadratic in the store's size.
    for (eng::KeyValueStore::Entry& e : entries) {
        // The stored type decides the JSON type: an Integer 3 prints as 3, a Double 3 as 3.0. Only
        // doubles need rounding.
        switch (e.type) {
            case eng::KeyValueStore::Entry::Type::Integer: members.emplace_back(std::move(e.key), e.i); break;
            case eng::KeyValueStore::Entry::Type::Bool: members.emplace_back(std::move(e.key), e.b); break;
            case eng::KeyValueStore::Entry::Type::String: members.emplace_back(std::move(e.key), std::move(e.s)); break;
            case eng::KeyValueStore::Entry::Type::Double: members.emplace_back(std::move(e.key), stable(e.d)); break;
        }
    }
    return Json(std::move(members));
}

// Gives an empty array, not null, when there is no root layer.
Json screensState() {
    Json j = Json::array();
    if (const GameScene* g = GameScene::sharedScene())
        for (const eng::Node* c : g->getChildren()) j.push_back(c->typeName());
    return j;
}

// All sections are read in one call with no frame run between them, so they describe the same
// moment.
Json dumpState() {
    Json j;
    j["Director"] = directorState();
    j["GameScene"] = gameSceneState();
    j["MySingleton"] = managerState();
    j["InGameMainLayer"] = boardState();
    j["store"] = storeState();
    j["screens"] = screensState();
    return j;
}

// Calls itself for each child, so the output nests as the scene does. The image, percentage and
// text keys appear only on nodes that have them; a reader must allow for their absence.
Json nodeTree(const eng::Node& n) {
    Json j;
    j["type"] = n.typeName();
    j["tag"] = n.getTag();
    j["z"] = n.getZOrder();
    j["x"] = stable(n.getPositionX());
    j["y"] = stable(n.getPositionY());
    j["visible"] = n.isVisible();
    j["opacity"] = n.getOpacity();
    j["scale"] = stable(n.getScale());
    if (std::string image = n.imageName(); !image.empty()) j["image"] = std::move(image);
    // The clock bar's fill, so that it can be checked from outside.
    if (auto* timer = dynamic_cast<const eng::ProgressTimer*>(&n)) j["percentage"] = stable(timer->getPercentage());
    // A label's text is shown even when empty; other nodes give one only if they draw text.
    if (std::string text = n.text(); !text.empty() || dynamic_cast<const eng::Label*>(&n)) j["text"] = std::move(text);
    const eng::Rect w = n.getWorldBoundingBox();
    // Corners, not a size: a box from (10, 20) to (40, 60) prints as [10.0, 20.0, 40.0, 60.0].
    j["world"] = Json::array({stable(w.minX()), stable(w.minY()), stable(w.maxX()), stable(w.maxY())});
    Json children = Json::array();
    for (const eng::Node* c : n.getChildren()) children.push_back(nodeTree(*c));
    j["children"] = std::move(children);
    return j;
}

// Starts at the scene itself, so it also shows nodes outside the root layer, which screensState
// does not list.
Json sceneTree() {
    const eng::Scene* s = eng::Director::get()->getRunningScene();
    return s ? nodeTree(*s) : Json(nullptr);
}

std::string jsonLine(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace df::player
