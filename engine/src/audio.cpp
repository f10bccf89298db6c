/*
 * Forwards music and effect requests to a backend, handing it both the name as given and the path
 * found through FileUtils. Without a backend, requests do nothing, though volumes are still stored
 * and effect ids still advance.
 */
#include "eng/audio.h"

#include <algorithm>

#include "eng/file_utils.h"

namespace eng {

namespace {
// NaN is the one value unequal to itself; it becomes 0 here because std::clamp would let it
// through. Otherwise 1.5 gives 1 and -0.2 gives 0.
float clampVolume(float v) { return v != v ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

std::string Audio::resolve(const std::string& file) const { return FileUtils::get()->fullPathFor(file); }

void Audio::preloadBackgroundMusic(const std::string& file) {
    if (backend_) backend_->preloadMusic(file, resolve(file));
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    if (backend_) backend_->playMusic(file, resolve(file), loop);
}

void Audio::stopBackgroundMusic() {
    if (backend_) backend_->stopMusic();
}

void Audio::pauseBackgroundMusic() {
    if (backend_) backend_->pauseMusic();
}

void Audio::resumeBackgroundMusic() {
    if (backend_) backend_->resumeMusic();
}

void Audio::setBackgroundMusicVolume(float v) {
    // Stored before the backend check, so the clamped level is kept even when there is nothing to
    // apply it to.
    musicVolume_ = clampVolume(v);
    if (backend_) backend_->setMusicVolume(musicVolume_);
}

void Audio::preloadEffect(const std::string& file) {
    if (backend_) backend_->preloadEffect(file, resolve(file));
}

unsigned Audio::playEffect(const std::string& file, bool loop) {
    const unsigned id = nextId_++;
    // Unsigned overflow wraps to 0, which is skipped: after the largest id the next one is 1.
    if (nextId_ == 0) nextId_ = 1;
    if (backend_) backend_->playEffect(file, resolve(file), id, loop);
    // The id is chosen here, not by the backend, so a returned id does not show that anything is
    // playing.
    return id;
}

void Audio::stopEffect(unsigned id) {
    if (backend_) backend_->stopEffect(id);
}

void Audio::pauseAllEffects() {
    if (backend_) backend_->pauseAllEffects();
}

void Audio::resumeAllEffects() {
    if (backend_) backend_->resumeAllEffects();
}

void Audio::setEffectsVolume(float v) {
    effectsVolume_ = clampVolume(v);
    if (backend_) backend_->setEffectsVolume(effectsVolume_);
}

void Audio::end() {
    if (backend_) backend_->end();
}

}  // namespace eng
