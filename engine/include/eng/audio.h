#pragma once
// The audio module: background music and sound effects, behind a backend that the
// host provides (eng/backend/audio_backend.h: a recording one for headless runs,
// SDL2_mixer on the desktop, Web Audio in a browser).
#include <memory>
#include <string>
#include <string_view>

#include "eng/string_map.h"

namespace eng {

class AudioBackend;

class Audio {
public:
    // The current context's audio module.
    static Audio* get();
    // The audio module uses this backend from now on (not owned). Null: silence.
    void setBackend(AudioBackend* backend) { backend_ = backend; }
    AudioBackend* backend() const { return backend_; }

    void preloadBackgroundMusic(std::string_view file);
    void playBackgroundMusic(std::string_view file, bool loop = false);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }

    void preloadEffect(std::string_view file);
    // Returns the effect's id, never 0.
    unsigned playEffect(std::string_view file, bool loop = false);
    void stopEffect(unsigned id);
    void pauseAllEffects();
    void resumeAllEffects();
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    void end();

private:
    struct Resolved {
        const std::string* name;
        const std::string* path;
    };
    // A sound's file through the search path, found once (reported then if missing) and
    // kept, so a sound played on every chain costs no lookup or string.
    Resolved resolve(std::string_view file);
    StringMap<std::string> paths_;
    unsigned pathsGeneration_ = ~0u;
    AudioBackend* backend_ = nullptr;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    unsigned nextId_ = 1;
};

}  // namespace eng
