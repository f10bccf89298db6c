#pragma once
// An audio backend that plays nothing and records what it was asked to do.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/backend/audio_backend.h"

namespace df::headless {

struct AudioEvent {
    bool music;        // background music, else a sound effect
    std::string op;    // play, stop, pause, resume, preload, volume, pause-all, resume-all, end
    std::string file;  // asset name, when the op has one
    unsigned id = 0;   // effect id for play and stop
    bool loop = false;
    float value = 0;  // volume
};

class RecordingAudio : public eng::AudioBackend {
public:
    std::function<void(const AudioEvent&)> listener;
    // Every event in order while keepEvents holds; a long run turns it off and reads the
    // listener instead, so its memory stays flat.
    std::vector<AudioEvent> events;
    bool keepEvents = true;

    bool musicPlaying() const { return musicPlaying_ && !musicPaused_; }
    const std::string& currentMusic() const { return music_; }
    // Plays of an effect file so far, counted whether or not the events are kept.
    size_t effectPlays(const std::string& file) const;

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

private:
    void record(AudioEvent e);
    std::map<std::string, size_t, std::less<>> effectPlays_;  // one entry per effect file played
    std::string music_;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
};

}  // namespace df::headless
