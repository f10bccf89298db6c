#pragma once
// The engine's audio backend on Web Audio: the set's MP3 files decoded by the browser,
// looped music and effects by id through two gain stages (the music and effects volumes).
// Browsers start audio suspended until the page is touched, clicked or typed on; the first
// such gesture unlocks it, and sounds asked for before then play silently in the meantime.
// Without Web Audio, or when a file does not decode, every call is a no-op.
#include <string>

#include "eng/backend/audio_backend.h"

namespace df::web {

class WebAudio : public eng::AudioBackend {
public:
    // Makes the audio context; false (and silence from then on) when the browser has none.
    bool open();
    bool isOpen() const { return open_; }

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
    bool open_ = false;
};

// 0..1, clamped; NaN is silence.
float clampVolume(float v);

}  // namespace df::web
