// SDL2_mixer behind the engine's audio backend, on SDL's dummy audio driver.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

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

// The mixer's real output: SDL's disk audio driver writes what it mixes to a file (16-bit
// stereo at 44.1 kHz, as MixerAudio opens it), as fast as it can. `play` runs once the device
// is open; the recording starts at the first sound and holds at least the `seconds` mixed
// after `play` returned. The silence before the first sound (a loaded machine can mix
// seconds of it while `play` decodes) is left out.
std::vector<int16_t> recordMix(const std::function<void(df::sdl::MixerAudio&)>& play, double seconds) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("df-mix-" + std::to_string(::getpid()) + ".raw");
    {
        EnvVar driver("SDL_AUDIODRIVER", "disk");
        EnvVar out("SDL_DISKAUDIOFILE", file.c_str());
        EnvVar pace("SDL_DISKAUDIODELAY", "0");
        df::sdl::MixerAudio audio;
        if (!audio.open()) return {};
        play(audio);
        std::error_code ec;
        const std::uintmax_t played = std::filesystem::file_size(file, ec);
        const std::uintmax_t bytes = std::uintmax_t(seconds * 44100) * 4;
        for (int i = 0; i < 20000 && std::filesystem::file_size(file, ec) < played + bytes; ++i) SDL_Delay(1);
        audio.close();
    }
    std::error_code ec;
    std::vector<int16_t> samples(std::filesystem::file_size(file, ec) / 2);
    std::ifstream(file, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    std::filesystem::remove(file, ec);
    // From the first stereo frame that is not silent; a recording of silence stays whole,
    // for the checks to find nothing in.
    size_t first = 0;
    while (first + 1 < samples.size() && samples[first] == 0 && samples[first + 1] == 0) first += 2;
    if (first + 1 < samples.size()) samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(first));
    return samples;
}

size_t fullScale(const std::vector<int16_t>& samples) {
    size_t n = 0;
    for (int16_t v : samples) n += (v == 32767 || v == -32768) ? 1 : 0;
    return n;
}

TEST(MixerAudio, IdenticalEffectsStartedTogetherDoNotClip) {
    if (!std::getenv("DF_ASSETS")) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    const std::string cracker = sound("Diwali Game Cracker 1.mp3");
    // A chain of n tiles starts one cracker for each tile, all in the same frame.
    for (unsigned n : {1u, 5u, 20u}) {
        SCOPED_TRACE(n);
        const std::vector<int16_t> mix = recordMix(
            [&](df::sdl::MixerAudio& audio) {
                for (unsigned id = 1; id <= n; ++id)
                    audio.playEffect("Sounds/Diwali Game Cracker 1.mp3", cracker, id, false);
            },
            1.0);
        if (mix.empty()) GTEST_SKIP() << "SDL's disk audio driver does not open here";
        int peak = 0;
        for (int16_t v : mix) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 16000) << "the crackers are heard";
        EXPECT_EQ(fullScale(mix), 0u) << "peak " << peak;
    }
}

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

TEST(MixerAudio, CopiesStartedTogetherShareOneVoiceUntilTheLastIsStopped) {
    if (!std::getenv("DF_ASSETS")) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    df::sdl::MixerAudio audio;
    if (!audio.open()) GTEST_SKIP() << "not even the dummy audio driver opens here";
    const std::string name = "Sounds/Diwali Game Cracker 1.mp3", file = sound("Diwali Game Cracker 1.mp3");
    audio.setEffectsVolume(0.25f);
    for (unsigned id = 1; id <= 3; ++id) audio.playEffect(name, file, id, false);
    const int ch = channelOf(audio, 1);
    ASSERT_GE(ch, 0) << Mix_GetError();
    EXPECT_EQ(audio.channelCopies(ch), 3);
    EXPECT_EQ(Mix_Volume(ch, -1), 96);  // three copies' sum, a quarter each
    int voices = 0;
    for (int c = 0; c < df::sdl::MixerAudio::kChannels; ++c) voices += Mix_Playing(c) ? 1 : 0;
    EXPECT_EQ(voices, 1);
    audio.playEffect(name, file, 4, false);
    audio.playEffect(name, file, 5, false);
    EXPECT_EQ(Mix_Volume(ch, -1), 128);  // never past full scale
    audio.stopEffect(2);
    EXPECT_EQ(audio.channelCopies(ch), 4);
    EXPECT_TRUE(Mix_Playing(ch));
    for (unsigned id : {1u, 3u, 4u}) audio.stopEffect(id);
    EXPECT_EQ(audio.channelEffect(ch), 5u);
    audio.stopEffect(5);
    EXPECT_FALSE(Mix_Playing(ch));

    // Started a mixing period apart, a copy plays on a voice of its own.
    audio.playEffect(name, file, 6, false);
    SDL_Delay(60);
    audio.playEffect(name, file, 7, false);
    EXPECT_NE(channelOf(audio, 6), channelOf(audio, 7));
    audio.end();
}

// The distance in frames after which the left channel repeats what it played at `from`,
// searched from `low` to `high` frames later.
long repeatsAfter(const std::vector<int16_t>& mix, long from, long low, long high) {
    const long window = 22050, frames = long(mix.size() / 2);
    double best = 1e300;
    long bestOffset = -1;
    for (long off = low; off <= high && from + off + window < frames; ++off) {
        double e = 0;
        for (long i = 0; i < window && e < best; i += 3) {
            const double d = double(mix[size_t(2 * (from + i))]) - mix[size_t(2 * (from + off + i))];
            e += d * d;
        }
        if (e < best) best = e, bestOffset = off;
    }
    return bestOffset;
}

// The menu music is a 10 s loop; the mixer must play it back to back with nothing between.
TEST(MixerAudio, TheMenuMusicLoopsWithoutAGap) {
    if (!std::getenv("DF_ASSETS")) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    const std::vector<int16_t> mix = recordMix(
        [&](df::sdl::MixerAudio& audio) {
            audio.playMusic("Sounds/PunjabiBeats.mp3", sound("PunjabiBeats.mp3"), true);
        },
        32.0);
    if (mix.empty()) GTEST_SKIP() << "SDL's disk audio driver does not open here";
    const long rate = df::sdl::MixerAudio::kRate;
    for (long from : {2 * rate, 12 * rate}) {
        EXPECT_EQ(repeatsAfter(mix, from, rate * 98 / 10, rate * 103 / 10), 10 * rate) << "from " << from;
    }
    // Across the seams at 10 and 20 s: no stretch of silence longer than 5 ms.
    long run = 0, longest = 0;
    for (size_t i = size_t(rate); i < size_t(25 * rate) && 2 * i < mix.size(); ++i) {
        run = std::abs(int(mix[2 * i])) < 40 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, rate / 200) << longest << " silent frames";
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

// Opened aside, the device is there for whatever is asked next, and what the opening had
// to report reaches the log on the thread that asked, before the first play.
TEST(MixerAudio, OpenedAsideItServesTheFirstCallAsIfOpenedThere) {
    if (!std::getenv("DF_ASSETS")) GTEST_SKIP() << "DF_ASSETS is not set (ctest sets it)";
    const std::string button = sound("MATCH 3 BUTTON.mp3");
    {
        EnvVar driver("SDL_AUDIODRIVER", "dummy");
        df::sdl::MixerAudio audio;
        audio.openAside();
        audio.playEffect("Sounds/MATCH 3 BUTTON.mp3", button, 4, false);
        if (!audio.isOpen()) GTEST_SKIP() << "not even the dummy audio driver opens here";
        EXPECT_GE(channelOf(audio, 4), 0);
        audio.openAside();  // open already: nothing changes
        EXPECT_GE(channelOf(audio, 4), 0);
    }
    EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
    std::vector<std::string> log;
    eng::setLogSink([&](const std::string& l) { log.push_back(l); });
    df::sdl::MixerAudio audio;
    audio.openAside();
    audio.playEffect("Sounds/MATCH 3 BUTTON.mp3", button, 3, false);
    eng::setLogSink(nullptr);
    EXPECT_FALSE(audio.isOpen());
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0].rfind("audio: no audio (", 0), 0u) << log[0];
    EXPECT_EQ(log[1], "audio: effect Sounds/MATCH 3 BUTTON.mp3 (id 3) (silent)");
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
        EXPECT_GE(channelOf(audio, id), 0) << f << "\n" << ::testing::PrintToString(logged);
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
