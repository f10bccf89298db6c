/*
 * Tracks the music state, counts effect plays and turns each backend call into an AudioEvent.
 * State changes come before record(), so a listener that queries the object sees the result of the
 * call it is told about. Asset paths are ignored; events carry only the name.
 */
#include "df_headless/recording_audio.h"

#include <utility>

namespace df::headless {

void RecordingAudio::record(AudioEvent e) {
    // The listener goes first because the move below may empty e.
    if (listener) listener(e);
    if (keepEvents) events.push_back(std::move(e));
}

size_t RecordingAudio::effectPlays(const std::string& file) const {
    const auto it = effectPlays_.find(file);
    return it == effectPlays_.end() ? 0 : it->second;
}

void RecordingAudio::preloadMusic(const std::string& name, const std::string&) { record({true, "preload", name}); }

void RecordingAudio::playMusic(const std::string& name, const std::string&, bool loop) {
    music_ = name;
    musicPlaying_ = true;
    musicPaused_ = false;
    record({true, "play", name, 0, loop});
}

// currentMusic() still gives the last name after a stop.
void RecordingAudio::stopMusic() {
    musicPlaying_ = false;
    musicPaused_ = false;
    record({true, "stop", {}});
}

void RecordingAudio::pauseMusic() {
    // With no music playing the flag stays clear, but the event is recorded all the same.
    if (musicPlaying_) musicPaused_ = true;
    record({true, "pause", {}});
}

void RecordingAudio::resumeMusic() {
    musicPaused_ = false;
    record({true, "resume", {}});
}

void RecordingAudio::setMusicVolume(float v) { record({true, "volume", {}, 0, false, v}); }

void RecordingAudio::preloadEffect(const std::string& name, const std::string&) { record({false, "preload", name}); }

void RecordingAudio::playEffect(const std::string& name, const std::string&, unsigned id, bool loop) {
    ++effectPlays_[name];
    record({false, "play", name, id, loop});
}

void RecordingAudio::stopEffect(unsigned id) { record({false, "stop", {}, id}); }
void RecordingAudio::pauseAllEffects() { record({false, "pause-all", {}}); }
void RecordingAudio::resumeAllEffects() { record({false, "resume-all", {}}); }
void RecordingAudio::setEffectsVolume(float v) { record({false, "volume", {}, 0, false, v}); }
void RecordingAudio::end() { record({false, "end", {}}); }

}  // namespace df::headless
