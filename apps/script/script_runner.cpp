/*
 * Carries out parsed script commands one at a time on the running game. ScriptRunner::run picks
 * the branch for the command's type and sends it to the engine, the game's entry points or the
 * ScriptTarget, which supplies frames, host answers and output. Gestures are built from touches
 * with single frames between them, and stop early once the target has finished. A command that
 * cannot be carried out leaves its reason in error_ and comes back as Failed. Opening a screen or
 * setting a bonus needs the root layer, so those lines must come after the game has started.
 */
#include "script/script_runner.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/touch_dispatcher.h"
#include "script/screen_openers.h"
#include "session/session.h"
#include "shell/entry.h"
#include "shell/game_scene.h"
#include "shell/native_entry.h"

namespace df::player {

namespace fs = std::filesystem;

namespace {

// The root layer's field behind each switch a `bonus` line names.
bool PowerUpSwitches::*bonusField(cmd::BonusSwitch which) {
    switch (which) {
        case cmd::BonusSwitch::Timer: return &PowerUpSwitches::timerBonusOn;
        case cmd::BonusSwitch::Splash: return &PowerUpSwitches::splashBonusOn;
        case cmd::BonusSwitch::Star: return &PowerUpSwitches::starBonusOn;
        case cmd::BonusSwitch::Remover: return &PowerUpSwitches::destroyerBonusOn;
    }
    // Reached only by a value outside the four enumerators, which then counts as the timer.
    return &PowerUpSwitches::timerBonusOn;
}

Json event(const char* name) {
    Json j;
    j["event"] = name;
    j["time"] = stable(eng::Director::get()->gameTime());
    return j;
}

}  // namespace

bool readPhotoFile(const fs::path& base, const std::string& file, std::vector<uint8_t>& bytes) {
    // Cleared before the early return, so an empty name gives no bytes even when the caller reuses
    // a filled vector.
    bytes.clear();
    if (file.empty()) return true;
    // A relative name is joined to base, so "/script" and "a.png" give "/script/a.png"; an
    // absolute name replaces base altogether.
    const fs::path path = base / file;
    std::error_code ec;
    // The ec overload reports a missing path as false instead of throwing, and a directory is
    // turned away before any read is tried.
    return fs::is_regular_file(path, ec) && eng::readWholeFile(path.string(), bytes);
}

std::string photoFileError(const fs::path& base, const std::string& file) {
    return "cannot read the photo file '" + (base / file).string() + "'";
}

// Touches arrive as a host sends them: pixels of the frame, top-left origin.
void ScriptRunner::touch(cmd::Phase phase, int finger, eng::Vec2 design) {
    eng::Director* d = eng::Director::get();
    // The dispatcher takes parallel lists, an id and its point at the same index; a script line
    // moves one finger, so each list holds one entry.
    const std::vector<int> ids{finger};
    const std::vector<eng::Vec2> pixels{d->convertDesignToView(design)};
    eng::TouchDispatcher& touches = d->touchDispatcher();
    switch (phase) {
        case cmd::Phase::Down: touches.touchesBegan(ids, pixels); break;
        case cmd::Phase::Move: touches.touchesMoved(ids, pixels); break;
        case cmd::Phase::Up: touches.touchesEnded(ids, pixels); break;
    }
}

// A success does not clear error_, so error() describes this command only when the outcome is
// Failed.
ScriptRunner::Outcome ScriptRunner::run(const Command& command) {
    const auto fail = [&](const std::string& why) {
        error_ = ScriptError{command.line, why}.text();
        return Outcome::Failed;
    };
    // Each step stops a command short once the player has finished.
    const auto going = [&] { return !target_.finished(); };

    using namespace cmd;
    Outcome outcome = Outcome::Continue;
    // The branches must be `if constexpr`, since each uses members the other command types lack.
    // There is no final else: a type added to CommandBody without a branch here compiles and does
    // nothing.
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Start>) {
                target_.start();
            } else if constexpr (std::is_same_v<T, Advance>) {
                // Rounded to the nearest whole frame: with an interval of 1/60 s, 0.51 s is 30.6
                // and runs 31 frames, while 0.005 s is 0.3 and runs none.
                target_.frames(std::llround(c.seconds / eng::Director::get()->getAnimationInterval()));
            } else if constexpr (std::is_same_v<T, Frames>) {
                // A target may put these frames off, as the web player does, so run can return
                // before they have played.
                target_.frames(c.count);
            } else if constexpr (std::is_same_v<T, Touch>) {
                touch(c.phase, c.finger, c.point);
            } else if constexpr (std::is_same_v<T, Drag>) {
                // Needs at least one point. Three points A, B, C play as down A, frame, move B,
                // frame, move C, frame, up C. Finger 0 is used throughout, so a finger held under
                // another id stays separate.
                touch(Phase::Down, 0, c.points.front());
                for (size_t i = 1; i < c.points.size() && going(); ++i) {
                    target_.frames(1);
                    // Asked again because the frame just run may have ended the game.
                    if (going()) touch(Phase::Move, 0, c.points[i]);
                }
                if (going()) target_.frames(1);
                if (going()) touch(Phase::Up, 0, c.points.back());
            } else if constexpr (std::is_same_v<T, Tap>) {
                touch(Phase::Down, 0, c.point);
                if (going()) target_.frames(1);
                if (going()) touch(Phase::Up, 0, c.point);
            } else if constexpr (std::is_same_v<T, Back>) {
                eng::Director::get()->backKeyDispatcher().dispatchBack();
            } else if constexpr (std::is_same_v<T, Background>) {
                gameApplication().enterBackground();
            } else if constexpr (std::is_same_v<T, Foreground>) {
                gameApplication().enterForeground();
            } else if constexpr (std::is_same_v<T, HostVersion>) {
                target_.hostVersion(c.version);
            } else if constexpr (std::is_same_v<T, HostReachable>) {
                target_.hostReachable(c.reachable);
            } else if constexpr (std::is_same_v<T, HostTime>) {
                target_.hostTime(c.time);
            } else if constexpr (std::is_same_v<T, HostMissing>) {
                target_.hostMissing(c.method);
            } else if constexpr (std::is_same_v<T, NativeAdd>) {
                // The natives go through even before start: a host may call them then.
                nativeAdd(c.a, c.b);
            } else if constexpr (std::is_same_v<T, NativeCount>) {
                nativeGetcountLayer(c.count);
            } else if constexpr (std::is_same_v<T, NativeFriendInfo>) {
                nativeFbFriendInfo(c.rank, c.name, c.score);
            } else if constexpr (std::is_same_v<T, NativeFriendData>) {
                std::vector<uint8_t> photo;
                if (!readPhotoFile(fileBase_, c.photoFile, photo)) {
                    // The lambda returns nothing, so a failure reaches the caller through outcome.
                    outcome = fail(photoFileError(fileBase_, c.photoFile));
                } else {
                    nativeFbFriendData(c.rank, c.name, c.score, photo.data(), photo.size(), c.length, c.width, c.height,
                                       c.flag);
                }
            } else if constexpr (std::is_same_v<T, Open>) {
                const std::string what = std::string("open ") + screenName(c.screen);
                if (!GameScene::sharedScene()) {
                    outcome = fail(what + " needs the root layer: run start first");
                } else {
                    openScreen(c.screen);
                }
            } else if constexpr (std::is_same_v<T, Bonus>) {
                if (!GameScene::sharedScene()) {
                    outcome =
                        fail(std::string("bonus ") + bonusName(c.which) + " needs the root layer: run start first");
                } else {
                    Session::current()->switches.*bonusField(c.which) = c.on;
                }
            } else if constexpr (std::is_same_v<T, Dump>) {
                Json j = event("dump");
                Json state = dumpState();
                // The state's entries go beside "event" and "time" at the top level, not under a
                // key of their own, so an entry with either name would replace it. The tree line
                // nests its result under "root" instead.
                for (auto& [k, v] : state.get_ref<Json::object_t&>()) j[k] = std::move(v);
                target_.print(j);
            } else if constexpr (std::is_same_v<T, Tree>) {
                Json j = event("tree");
                j["root"] = sceneTree();
                target_.print(j);
            }
        },
        command.body);
    // Checked after every command, since any of them may end the game; a failure is kept even if
    // the target has finished too.
    if (outcome == Outcome::Continue && target_.finished()) outcome = Outcome::Finished;
    return outcome;
}

}  // namespace df::player
