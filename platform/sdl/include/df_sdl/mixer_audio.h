#pragma once
// The engine's audio backend on SDL2_mixer: MP3 music, effects cached by file and played
// on mixer channels that remember which effect ids they carry. Without an audio device it
// stays silent; either way each play is one line in the debug log. Preloaded effects are
// decoded on threads of their own; playing one that is not ready yet waits for it.
//
// Copies of one effect started within one mixing period would play in phase, their sum
// clipping (a chain starts a cracker for each tile in the same frame): they share one voice,
// as loud as they would add up to, but never past full scale.
#include <cstdint>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/backend/audio_backend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;  // NOLINT(bugprone-reserved-identifier): SDL_mixer's own name

namespace df::sdl {

class MixerAudio : public eng::AudioBackend {
public:
    static constexpr int kChannels = 32;
    static constexpr int kRate = 44100;
    static constexpr int kBufferFrames = 1024;

    MixerAudio() = default;
    ~MixerAudio() override;
    // Opens the device. False (and silence from then on) when there is none.
    bool open();
    // Opens the device on a thread of its own, after SDL's video has started: whatever is
    // asked of the mixer next waits for it (the boot's preloads, long before the first sound).
    void openAside();
    bool isOpen() const;
    void close();

    void preloadMusic(const std::string& name, const std::string& path) override;
    void playMusic(const std::string& name, const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float v) override;
    void preloadEffect(const std::string& name, const std::string& path) override;
    void playEffect(const std::string& name, const std::string& path, unsigned id, bool loop) override;
    void stopEffect(unsigned id) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float v) override;
    void end() override;

    // The (first) effect id a channel is playing, 0 when idle.
    unsigned channelEffect(int channel) const;
    // How many effects a channel is playing as one voice, 0 when idle.
    int channelCopies(int channel) const;
    int musicVolumeLevel() const { return musicLevel_; }
    int effectsVolumeLevel() const { return effectsLevel_; }

private:
    struct Opened {
        bool open = false;
        bool mp3 = false;
        std::vector<std::string> lines;  // for the debug log, written on the thread that asked
    };
    static Opened openDevice(int effectsLevel, int musicLevel);
    // What an opening found, its lines logged here.
    void take(const Opened& o) const;
    // Waits for an opening begun aside and takes what it found.
    void settle() const;
    Mix_Music* music(const std::string& path);
    Mix_Chunk* chunk(const std::string& path);
    // An effect whose decoding ran elsewhere, reported here if it failed.
    Mix_Chunk* collect(const std::string& path);
    void freeAll();

    mutable std::future<Opened> opening_;
    mutable bool open_ = false;
    mutable bool initMp3_ = false;
    std::unordered_map<std::string, Mix_Music*> music_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    struct Decoded {
        Mix_Chunk* chunk;
        std::string error;  // SDL's errors belong to the thread that made them
    };
    std::unordered_map<std::string, std::future<Decoded>> decoding_;
    // Per channel: the ids it plays (copies of one effect share it) and when it started.
    std::vector<std::vector<unsigned>> channelIds_ = std::vector<std::vector<unsigned>>(kChannels);
    std::vector<uint64_t> channelStart_ = std::vector<uint64_t>(kChannels, 0);
    int musicLevel_ = 128, effectsLevel_ = 128;  // 0..128
};

// 0..1 to the mixer's 0..128, clamped.
int mixerVolume(float v);

}  // namespace df::sdl
