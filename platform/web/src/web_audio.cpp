/*
 * Forwards the engine's audio calls to JavaScript functions, turning strings into C pointers and
 * flags into 0 or 1. Sounds are known there by path and effects also by id, so the names are
 * dropped. The calls do not check open_, because the script side handles missing audio itself.
 */
#include "df_web/web_audio.h"

#include <cmath>

extern "C" {
// In js/library_df_web.js; each does nothing when audio is unavailable.
int df_web_audio_open();
void df_web_audio_preload(const char* path);
void df_web_audio_play_music(const char* path, int loop);
void df_web_audio_stop_music();
void df_web_audio_pause_music();
void df_web_audio_resume_music();
void df_web_audio_music_volume(double v);
void df_web_audio_play_effect(const char* path, unsigned id, int loop);
void df_web_audio_stop_effect(unsigned id);
void df_web_audio_pause_effects();
void df_web_audio_resume_effects();
void df_web_audio_effects_volume(double v);
void df_web_audio_end();
}

namespace df::web {

float clampVolume(float v) {
    // NaN needs its own test: both comparisons are false for it, so it would otherwise be returned
    // unchanged. Thus -0.2 and NaN give 0, and 1.7 gives 1.
    if (std::isnan(v) || v < 0) return 0;
    return v > 1 ? 1 : v;
}

bool WebAudio::open() {
    open_ = df_web_audio_open() != 0;
    return open_;
}

void WebAudio::preloadMusic(const std::string&, const std::string& path) { df_web_audio_preload(path.c_str()); }

void WebAudio::playMusic(const std::string&, const std::string& path, bool loop) {
    df_web_audio_play_music(path.c_str(), loop ? 1 : 0);
}

void WebAudio::stopMusic() { df_web_audio_stop_music(); }
void WebAudio::pauseMusic() { df_web_audio_pause_music(); }
void WebAudio::resumeMusic() { df_web_audio_resume_music(); }
void WebAudio::setMusicVolume(float v) { df_web_audio_music_volume(clampVolume(v)); }

// Music and effects share one preload function, so the script is not told which kind a path is.
void WebAudio::preloadEffect(const std::string&, const std::string& path) { df_web_audio_preload(path.c_str()); }

void WebAudio::playEffect(const std::string&, const std::string& path, unsigned id, bool loop) {
    df_web_audio_play_effect(path.c_str(), id, loop ? 1 : 0);
}

void WebAudio::stopEffect(unsigned id) { df_web_audio_stop_effect(id); }
void WebAudio::pauseAllEffects() { df_web_audio_pause_effects(); }
void WebAudio::resumeAllEffects() { df_web_audio_resume_effects(); }
void WebAudio::setEffectsVolume(float v) { df_web_audio_effects_volume(clampVolume(v)); }

void WebAudio::end() {
    df_web_audio_end();
    // isOpen answers false from here until open succeeds again.
    open_ = false;
}

}  // namespace df::web
