// SDL2_mixer behind the engine's audio backend, on SDL's dummy audio driver.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "df_sdl/mixer_audio.h"
#include "eng/log.h"

namespace {

std::string sound(const std::string& name) {
    const char* a = std::getenv("DF_ASSETS");
    return std::string(a ? a : "") + "/and800x480/Sounds/" + name;
}

// The channel playing an effect id, or -1.
int channelOf(const df::sdl::MixerAudio& audio, unsigned id) {
    for (int ch = 0; ch < df::sdl::MixerAudio::kChannels; ++ch)
        if (audio.channelEffect(ch) == id) return ch;
    return -1;
}

class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value, 1);
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(MixerAudio, VolumesGoFromZeroToOneOntoTheMixersScale) {
    const struct {
        float in;
        int out;
    } cases[] = {{0, 0}, {1, 128}, {0.5f, 64}, {0.25f, 32}, {2, 128}, {-1, 0}, {std::nanf(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(df::sdl::mixerVolume(c.in), c.out) << c.in;
}

TEST(MixerAudio, StoppingAnIdHaltsOnlyTheChannelThatStillPlaysIt) {
    if (!std::getenv("DF_ASSETS")) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    df::sdl::MixerAudio audio;
    if (!audio.open()) GTEST_SKIP() << "not even the dummy audio driver opens here";
    const std::string a = sound("Diwali anar.mp3"), b = sound("Diwali Chakri option .mp3");
    audio.playEffect("Sounds/Diwali anar.mp3", a, 7, false);
    audio.playEffect("Sounds/Diwali Chakri option .mp3", b, 8, true);
    const int ch7 = channelOf(audio, 7), ch8 = channelOf(audio, 8);
    ASSERT_GE(ch7, 0) << "the effect did not start: " << Mix_GetError();
    ASSERT_GE(ch8, 0);
    EXPECT_NE(ch7, ch8);

    audio.stopEffect(99);  // an id that plays nowhere
    EXPECT_EQ(channelOf(audio, 7), ch7);
    audio.pauseAllEffects();
    EXPECT_TRUE(Mix_Paused(ch7));
    EXPECT_TRUE(Mix_Paused(ch8));
    audio.resumeAllEffects();
    EXPECT_FALSE(Mix_Paused(ch7));

    audio.stopEffect(7);
    EXPECT_EQ(channelOf(audio, 7), -1);
    EXPECT_EQ(channelOf(audio, 8), ch8);

    // The freed channel now carries a newer effect: stopping the old id again leaves it be.
    audio.playEffect("Sounds/Diwali anar.mp3", a, 9, false);
    EXPECT_EQ(channelOf(audio, 9), ch7);
    audio.stopEffect(7);
    EXPECT_EQ(channelOf(audio, 9), ch7);

    audio.setEffectsVolume(0.5f);
    EXPECT_EQ(Mix_Volume(ch8, -1), 64);
    audio.end();
    EXPECT_EQ(channelOf(audio, 8), -1);
    EXPECT_EQ(channelOf(audio, 9), -1);
}

TEST(MixerAudio, MusicLoopsForeverWhenAskedAndPausesWithTheApp) {
    if (!std::getenv("DF_ASSETS")) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    df::sdl::MixerAudio audio;
    if (!audio.open()) GTEST_SKIP() << "not even the dummy audio driver opens here";
    audio.playMusic("Sounds/PunjabiBeats.mp3", sound("PunjabiBeats.mp3"), true);
    ASSERT_TRUE(Mix_PlayingMusic()) << Mix_GetError();
    audio.pauseMusic();
    EXPECT_TRUE(Mix_PausedMusic());
    audio.resumeMusic();
    EXPECT_FALSE(Mix_PausedMusic());
    audio.setMusicVolume(0.25f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    audio.stopMusic();
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST(MixerAudio, WithoutADeviceItIsSilentAndStillLogsEachPlay) {
    EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
    std::vector<std::string> log;
    eng::setLogSink([&](const std::string& l) { log.push_back(l); });
    df::sdl::MixerAudio audio;
    EXPECT_FALSE(audio.open());
    const size_t afterOpen = log.size();
    audio.playMusic("Sounds/PunjabiBeats.mp3", sound("PunjabiBeats.mp3"), true);
    audio.playEffect("Sounds/MATCH 3 BUTTON.mp3", sound("MATCH 3 BUTTON.mp3"), 3, false);
    audio.stopEffect(3);
    audio.pauseAllEffects();
    audio.setEffectsVolume(0.5f);
    eng::setLogSink(nullptr);
    EXPECT_FALSE(audio.isOpen());
    EXPECT_EQ(audio.channelEffect(0), 0u);
    EXPECT_EQ(audio.effectsVolumeLevel(), 64);
    const std::vector<std::string> plays(log.begin() + long(afterOpen), log.end());
    const std::vector<std::string> want = {"audio: music Sounds/PunjabiBeats.mp3 (looped) (silent)",
                                           "audio: effect Sounds/MATCH 3 BUTTON.mp3 (id 3) (silent)"};
    EXPECT_EQ(plays, want);
}

// Preloads decode on threads of their own; an effect played before its decoding ended
// waits for it, and one that cannot be decoded is reported when it would be played.
TEST(MixerAudio, PreloadedEffectsDecodeAsideAndPlayWhenAsked) {
    if (!std::getenv("DF_ASSETS")) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    df::sdl::MixerAudio audio;
    if (!audio.open()) GTEST_SKIP() << "not even the dummy audio driver opens here";
    std::vector<std::string> logged;
    eng::setLogSink([&](const std::string& line) { logged.push_back(line); });
    const std::vector<std::string> files = {"Diwali anar.mp3", "Diwali Big Bomb .mp3", "fireworksK4.mp3",
                                            "Diwali Game Cracker 1.mp3"};
    for (const std::string& f : files) audio.preloadEffect("Sounds/" + f, sound(f));
    const std::string broken = (std::filesystem::temp_directory_path() / "df-not-a-sound.mp3").string();
    std::ofstream(broken) << "not a sound";
    audio.preloadEffect("Sounds/broken.mp3", broken);
    unsigned id = 1;
    for (const std::string& f : files) {
        audio.playEffect("Sounds/" + f, sound(f), id, false);
        EXPECT_GE(channelOf(audio, id), 0) << f;
        ++id;
    }
    audio.playEffect("Sounds/broken.mp3", broken, 50, false);
    EXPECT_EQ(channelOf(audio, 50), -1);
    size_t reports = 0;
    for (const std::string& l : logged) reports += l.find("cannot load effect " + broken) != std::string::npos;
    EXPECT_EQ(reports, 1u);
    // Closing while preloads run waits for them.
    audio.preloadEffect("Sounds/Diwali Chakri option .mp3", sound("Diwali Chakri option .mp3"));
    audio.close();
    eng::setLogSink(nullptr);
    std::filesystem::remove(broken);
}

}  // namespace
