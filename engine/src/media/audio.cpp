/*
 * Passes music and effect calls on to a backend, and skips that step when there is none; volumes
 * are still clamped and stored and effect ids still handed out. Calls that name a file go through
 * resolve() first, which keeps a cache from the given name to its full path. The backend gets both
 * strings.
 */
#include "eng/audio.h"

#include <algorithm>

#include "eng/backend/audio_backend.h"
#include "eng/file_utils.h"

namespace eng {

namespace {
// NaN is the one value unequal to itself; std::clamp would let it through, so it becomes 0. A
// volume of 1.7 becomes 1.
float clampVolume(float v) { return v != v ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

Audio::Resolved Audio::resolve(std::string_view file) {
    FileUtils* fu = FileUtils::get();
    // A new generation means that cached paths may be stale, so the whole cache goes, not just
    // this entry.
    if (fu->generation() != pathsGeneration_) {
        paths_.clear();
        pathsGeneration_ = fu->generation();
    }
    auto it = paths_.find(file);
    if (it == paths_.end()) {
        std::string name(file);
        std::string path = fu->fullPathFor(name);
        it = paths_.emplace(std::move(name), std::move(path)).first;
    }
    // These point into the cache entry, so use them before a later resolve() can clear the map.
    return {&it->first, &it->second};
}

void Audio::preloadBackgroundMusic(std::string_view file) {
    if (!backend_) return;
    const Resolved r = resolve(file);
    backend_->preloadMusic(*r.name, *r.path);
}

void Audio::playBackgroundMusic(std::string_view file, bool loop) {
    if (!backend_) return;
    const Resolved r = resolve(file);
    backend_->playMusic(*r.name, *r.path, loop);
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
    musicVolume_ = clampVolume(v);
    if (backend_) backend_->setMusicVolume(musicVolume_);
}

void Audio::preloadEffect(std::string_view file) {
    if (!backend_) return;
    const Resolved r = resolve(file);
    backend_->preloadEffect(*r.name, *r.path);
}

unsigned Audio::playEffect(std::string_view file, bool loop) {
    const unsigned id = nextId_++;
    // Unsigned wrap-around would give 0 after the largest id; the counter goes on at 1 instead.
    if (nextId_ == 0) nextId_ = 1;
    if (!backend_) return id;
    const Resolved r = resolve(file);
    backend_->playEffect(*r.name, *r.path, id, loop);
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
