#pragma once
// What a backend implements of sound: the audio module (eng/audio.h) resolves the game's
// file names through the search path and hands each call on here.
#include <string>

namespace eng {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // `path` is the resolved file, `name` the asset name the game used.
    virtual void preloadMusic(const std::string& name, const std::string& path) = 0;
    virtual void playMusic(const std::string& name, const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float v) = 0;
    virtual void preloadEffect(const std::string& name, const std::string& path) = 0;
    virtual void playEffect(const std::string& name, const std::string& path, unsigned id, bool loop) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float v) = 0;
    virtual void end() = 0;
};

}  // namespace eng
