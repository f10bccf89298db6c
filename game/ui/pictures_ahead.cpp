#include "ui/pictures_ahead.h"

#include <string>
#include <string_view>

#include "eng/director.h"
#include "eng/label.h"
#include "eng/particle_system.h"
#include "eng/texture.h"
#include "session/session.h"

namespace {

using eng::Prepare;

// Which frames a picture is shown on: the "_hd" pictures and their plain partners follow
// the frame height in pixels, as the screens choose them.
enum class On {
    Any,
    BootHd,      // frame height strictly between 850 and 860 (boot, board, result screen)
    NotBootHd,   // any other height
    MenuHd,      // strictly between 820 and 860 (the main menu)
    Tall1232,    // the 800 x 1232 frame, which has a board background of its own
    OtherBoard,  // the plain board background: neither of the two above
};

struct Ahead {
    const char* file;  // null: the tip the next round opens with
    Prepare how;
    On on = On::Any;
};

// In the order the game first shows them.
constexpr Ahead kPictures[] = {
    // The boot.
    {"Menu_bg.png", Prepare::Keep, On::NotBootHd},  // the boot, the menu and the result screen
    {"Menu_bg_hd.png", Prepare::Keep, On::MenuHd},
    {"logo.png", Prepare::UntilUsed},
    {"Effects1.png", Prepare::WhenDrawn},  // the board's effect frames: decoded as a round begins
    {"splash.png", Prepare::UntilUsed},
    {"Effects2.png", Prepare::WhenDrawn},  // only the credits show its frames
    // The main menu; both sound buttons, as the switch swaps them.
    {"Menu_btn_P_1.png", Prepare::Keep},
    {"Menu_btn_P_2.png", Prepare::Keep},
    {"Menu_btn_SOn_1.png", Prepare::Keep},
    {"Menu_btn_SOn_2.png", Prepare::Keep},
    {"Menu_btn_SOff_1.png", Prepare::Keep},
    {"Menu_btn_SOff_2.png", Prepare::Keep},
    {"Menu_btn_I_1.png", Prepare::Keep},
    {"Menu_btn_I_2.png", Prepare::Keep},
    // The board: its background and the tip's shade first, then the tiles, the clock bar,
    // the score box, the cues, the pause button, the chain's glow, the power tiles and the time-up.
    {"ingame_BG.png", Prepare::Keep, On::OtherBoard},
    {"ingame_BG_hd.png", Prepare::Keep, On::BootHd},
    {"ingame_BG_1232x800.png", Prepare::Keep, On::Tall1232},
    {"alpha.png", Prepare::Keep, On::NotBootHd},
    {"alpha_hd.png", Prepare::Keep, On::BootHd},
    {nullptr, Prepare::UntilUsed},
    {"ingame_timer_bg.png", Prepare::Keep},
    {"ingame_score_bg.png", Prepare::Keep},
    {"ingame_timer.png", Prepare::Keep},
    {"ingame_tile_1.png", Prepare::Keep},
    {"ingame_tile_2.png", Prepare::Keep},
    {"ingame_tile_3.png", Prepare::Keep},
    {"ingame_tile_5.png", Prepare::Keep},
    {"ingame_PU_in.png", Prepare::WhenDrawn},  // decoded as a round begins
    {"ready.png", Prepare::Keep},
    {"go.png", Prepare::Keep},
    {"ingame_btn_pause_1.png", Prepare::Keep},
    {"ingame_btn_pause_2.png", Prepare::Keep},
    {"ingame_PU_glow.png", Prepare::Keep},
    {"ingame_tile_super.png", Prepare::Keep},
    {"ingame_PU_rocket.png", Prepare::Keep},
    {"ingame_PU_time.png", Prepare::Keep},
    {"character_blank.png", Prepare::Keep},
    {"Tup.png", Prepare::Keep},
    // The result screen.
    {"gameO_bg.png", Prepare::WhenDrawn},  // decoded as a round ends
    {"gameO_btn_P_1.png", Prepare::Keep},
    {"gameO_btn_P_2.png", Prepare::Keep},
    {"gameO_btn_menu_1.png", Prepare::Keep},
    {"gameO_btn_menu_2.png", Prepare::Keep},
    {"gameO_btn_fb_1.png", Prepare::Keep},
    {"gameO_btn_fb_2.png", Prepare::Keep},
};

// The first frame shows the boot's background and the logo: the list's first three.
constexpr size_t kFirstFrame = 3;
static_assert(std::string_view(kPictures[kFirstFrame - 1].file) == "logo.png");

// The particle effects of a round: the chain's bursts, the lane clearer's, the timer
// tile's sparks and the end's fireworks. Their files are read and parsed a frame at a
// time while the boot runs; their pictures are decoded ahead with the others.
constexpr const char* kParticles[] = {
    "Green_blast.plist", "Red_blast.plist", "Blue_blast.plist",       "White_blast.plist",
    "lotus_blast.plist", "timerTile.plist", "Fireworks_impact.plist",
};

// The tip covers a round's first seconds: time enough for these to come back.
constexpr const char* kAsideUnderTheResult[] = {"Effects1.png", "ingame_PU_in.png"};
// What a round does not draw, and the screens after it do: the round's end (the time-up,
// the sweep and the fireworks) or a pause comes first, time enough for these to come back.
constexpr const char* kAsideInTheRound[] = {"Menu_bg.png", "Menu_bg_hd.png", "gameO_bg.png"};

// The labels' fonts at their sizes: the board's score and the result screen's two scores.
// Read and their digits made a frame at a time while the boot runs, after the effects.
struct AheadFont {
    const char* font;
    float size;
};
constexpr AheadFont kFonts[] = {{"arial", 24}, {"tahomabd.ttf", 19}};
constexpr const char* kDigits = "0123456789";

bool shownOn(On on, eng::Size frame) {
    const bool bootHd = frame.height > 850 && frame.height < 860;
    const bool tall1232 = frame.width == 800 && frame.height == 1232;
    switch (on) {
        case On::Any: return true;
        case On::BootHd: return bootHd;
        case On::NotBootHd: return !bootHd;
        case On::MenuHd: return frame.height > 820 && frame.height < 860;
        case On::Tall1232: return tall1232;
        case On::OtherBoard: return !bootHd && !tall1232;
    }
    return false;
}

std::string nextTip(const Session& session) { return session.nextTipPicture(); }

// Whether this frame shows `file` at all, as its row of kPictures says.
bool shownHere(std::string_view file, eng::Size frame) {
    for (const Ahead& a : kPictures)
        if (a.file && file == a.file) return shownOn(a.on, frame);
    return false;
}

}  // namespace

void prepareFirstFramePictures() {
    eng::TextureCache* cache = eng::TextureCache::get();
    const eng::Size frame = eng::Director::get()->getFrameSize();
    for (size_t i = 0; i < kFirstFrame; ++i) {
        if (shownOn(kPictures[i].on, frame)) cache->prepareImage(kPictures[i].file, kPictures[i].how);
    }
}

void preparePicturesForTheGame(const Session& session) {
    eng::TextureCache* cache = eng::TextureCache::get();
    const eng::Size frame = eng::Director::get()->getFrameSize();
    for (const Ahead& a : kPictures) {
        if (shownOn(a.on, frame)) cache->prepareImage(a.file ? std::string(a.file) : nextTip(session), a.how);
    }
    for (const char* file : kParticles) eng::Director::get()->doAhead([file] { eng::ParticleSystem::prepare(file); });
    for (const AheadFont& f : kFonts)
        eng::Director::get()->doAhead([f] { eng::Label::prepare(f.font, f.size, kDigits); });
}

void setBoardPicturesAside() {
    for (const char* file : kAsideUnderTheResult) eng::TextureCache::get()->setAside(file);
}

void prepareBoardPictures() {
    for (const char* file : kAsideUnderTheResult) eng::TextureCache::get()->prepareImage(file);
}

void setRoundPicturesAside() {
    for (const char* file : kAsideInTheRound) eng::TextureCache::get()->setAside(file);
}

void preparePicturesAfterTheRound(const Session& session) {
    eng::TextureCache* cache = eng::TextureCache::get();
    const eng::Size frame = eng::Director::get()->getFrameSize();
    for (const char* file : kAsideInTheRound)
        if (shownHere(file, frame)) cache->prepareImage(file);
    cache->prepareImage(nextTip(session), Prepare::UntilUsed);
}
