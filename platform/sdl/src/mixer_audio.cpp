/*
 * Plays music and effects through SDL_mixer, moving slow work to std::async threads. A device
 * opened aside leaves its result in opening_, and the playback and volume calls run settle first,
 * which waits for that result, so they act on the final open_. Sounds are kept by path once
 * loaded, and an effect still being decoded sits in decoding_ until chunk collects it. channelIds_
 * lists the effect ids sharing each mixer channel, and a shared channel's volume follows their
 * number. Without a device, volume levels are still remembered but nothing plays.
 */
#include "df_sdl/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "eng/log.h"

namespace {

// SDL_mixer's loaders share state (the decoders open on first use): two loads at once can
// fail with "Unrecognized audio format". Every load, on any thread, goes one at a time.
std::mutex g_loading;

Mix_Chunk* loadEffect(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_loading);
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    // The 1 hands rw to SDL_mixer, which closes it even when decoding fails.
    return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
}

Mix_Music* loadMusic(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_loading);
    return Mix_LoadMUS(path.c_str());
}

}  // namespace

namespace df::sdl {

// Maps 0..1 onto SDL_mixer's 0..128, rounding to nearest: 0.3 gives 38.4, so 38, and 1.5 is cut to
// 1 and gives 128.
int mixerVolume(float v) {
    if (!(v > 0)) return 0;  // NaN too
    return int(std::lround(std::min(v, 1.0f) * MIX_MAX_VOLUME));
}

MixerAudio::~MixerAudio() { close(); }

// Touches no member, since openAside runs it on another thread: levels come in as arguments, and
// results and log lines go back in Opened for take to apply. A missing MP3 decoder is only
// reported, while a failed device undoes the earlier steps, so a failure leaves nothing for close
// to release.
MixerAudio::Opened MixerAudio::openDevice(int effectsLevel, int musicLevel) {
    Opened o;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        o.lines.push_back(std::string("audio: no audio (") + SDL_GetError() + "); playing silence");
        return o;
    }
    o.mp3 = (Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) != 0;
    if (!o.mp3) o.lines.push_back(std::string("audio: no MP3 decoder (") + Mix_GetError() + ")");
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        o.lines.push_back(std::string("audio: cannot open the audio device (") + Mix_GetError() + "); playing silence");
        if (o.mp3) Mix_Quit();
        o.mp3 = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return o;
    }
    Mix_AllocateChannels(kChannels);
    Mix_Volume(-1, effectsLevel);
    Mix_VolumeMusic(musicLevel);
    o.open = true;
    return o;
}

void MixerAudio::take(const Opened& o) const {
    for (const std::string& line : o.lines) eng::log("%s", line.c_str());
    open_ = o.open;
    initMp3_ = o.mp3;
}

void MixerAudio::settle() const {
    // get() blocks until the opening thread is done and leaves the future invalid, so the result
    // is taken once and later calls pass straight through.
    if (opening_.valid()) take(opening_.get());
}

bool MixerAudio::open() {
    settle();
    if (!open_) take(openDevice(effectsLevel_, musicLevel_));
    return open_;
}

void MixerAudio::openAside() {
    settle();
    if (open_) return;
    // The levels are copied into the lambda, so the thread never reads the members. A volume
    // change made meanwhile settles first and then reaches the opened device.
    opening_ = std::async(std::launch::async, [e = effectsLevel_, m = musicLevel_] { return openDevice(e, m); });
}

bool MixerAudio::isOpen() const {
    settle();
    return open_;
}

void MixerAudio::close() {
    settle();
    if (!open_) return;
    // The sounds go while the mixer is still open, and open_ is cleared last because freeAll does
    // nothing once it is false.
    freeAll();
    Mix_CloseAudio();
    if (initMp3_) Mix_Quit();
    initMp3_ = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

void MixerAudio::freeAll() {
    if (!open_) return;
    for (auto& [path, f] : decoding_) {
        // get() waits for a decode still running. Its chunk is not in chunks_ yet, so the loop
        // further down would miss it.
        if (Mix_Chunk* c = f.get().chunk) Mix_FreeChunk(c);
    }
    decoding_.clear();
    // Playback stops before the chunks and music it reads from are freed.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    for (auto& [path, m] : music_)
        if (m) Mix_FreeMusic(m);
    chunks_.clear();
    music_.clear();
    for (auto& ids : channelIds_) ids.clear();
}

// Does not settle by itself, so callers must have done so. A null entry marks a load that failed,
// and it stays until freeAll clears the map.
Mix_Music* MixerAudio::music(const std::string& path) {
    if (!open_ || path.empty()) return nullptr;
    auto it = music_.find(path);
    if (it != music_.end()) return it->second;
    Mix_Music* m = loadMusic(path);
    if (!m) eng::log("audio: cannot load music %s (%s)", path.c_str(), Mix_GetError());
    music_[path] = m;  // a failure is not retried
    return m;
}

// path must be in decoding_, as the iterator is used unchecked. Waits for the decode if needed,
// then moves its result to chunks_.
Mix_Chunk* MixerAudio::collect(const std::string& path) {
    auto d = decoding_.find(path);
    const Decoded done = d->second.get();
    decoding_.erase(d);
    if (!done.chunk) eng::log("audio: cannot load effect %s (%s)", path.c_str(), done.error.c_str());
    chunks_[path] = done.chunk;  // a failure is not retried
    return done.chunk;
}

Mix_Chunk* MixerAudio::chunk(const std::string& path) {
    if (!open_ || path.empty()) return nullptr;
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    // A preload under way is waited for rather than decoding the same file twice.
    if (decoding_.count(path)) return collect(path);
    Mix_Chunk* c = loadEffect(path);
    if (!c) eng::log("audio: cannot load effect %s (%s)", path.c_str(), Mix_GetError());
    chunks_[path] = c;
    return c;
}

void MixerAudio::preloadMusic(const std::string&, const std::string& path) {
    settle();
    music(path);
}

void MixerAudio::playMusic(const std::string& name, const std::string& path, bool loop) {
    settle();
    eng::log("audio: music %s%s%s", name.c_str(), loop ? " (looped)" : "", open_ ? "" : " (silent)");
    // Mix_PlayMusic counts plays, so 1 means once, while Mix_PlayChannel counts repeats and takes
    // 0 for the same.
    if (Mix_Music* m = music(path)) Mix_PlayMusic(m, loop ? -1 : 1);
}

void MixerAudio::stopMusic() {
    settle();
    if (open_) Mix_HaltMusic();
}

void MixerAudio::pauseMusic() {
    settle();
    if (open_) Mix_PauseMusic();
}

void MixerAudio::resumeMusic() {
    settle();
    if (open_) Mix_ResumeMusic();
}

void MixerAudio::setMusicVolume(float v) {
    settle();
    musicLevel_ = mixerVolume(v);
    if (open_) Mix_VolumeMusic(musicLevel_);
}

// Decoding an effect is the slow part of a preload: it runs on a thread of its own, so the
// boot's first frame does not wait for ten of them.
void MixerAudio::preloadEffect(const std::string&, const std::string& path) {
    settle();
    // Checked before std::async because its thread would start even if emplace then found the path
    // taken.
    if (!open_ || path.empty() || chunks_.count(path) || decoding_.count(path)) return;
    decoding_.emplace(path, std::async(std::launch::async, [path] {
                          Mix_Chunk* c = loadEffect(path);
                          // SDL keeps its error text per thread, so it is copied here, where the
                          // load failed; collect could not read it from its own thread.
                          return Decoded{c, c ? std::string() : std::string(Mix_GetError())};
                      }));
}

void MixerAudio::playEffect(const std::string& name, const std::string& path, unsigned id, bool loop) {
    settle();
    eng::log("audio: effect %s (id %u)%s%s", name.c_str(), id, loop ? " (looped)" : "", open_ ? "" : " (silent)");
    Mix_Chunk* c = chunk(path);
    if (!c) return;
    // Within one mixing period (1024 frames) a second start would begin on the same sample.
    const uint64_t now = SDL_GetPerformanceCounter();
    // Multiplying before dividing keeps the integer rounding loss below one counter tick.
    const uint64_t period = SDL_GetPerformanceFrequency() * kBufferFrames / kRate;
    if (!loop) {
        for (int ch = 0; ch < kChannels; ++ch) {
            std::vector<unsigned>& ids = channelIds_[size_t(ch)];
            if (ids.empty() || Mix_GetChunk(ch) != c || !Mix_Playing(ch) || now - channelStart_[size_t(ch)] > period)
                continue;
            ids.push_back(id);
            // Copies starting together play as one louder voice instead of using more channels: at
            // level 50, two give 100 and three give 150, capped at 128.
            Mix_Volume(ch, std::min(MIX_MAX_VOLUME, effectsLevel_ * int(ids.size())));
            return;
        }
    }
    const int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0 || ch >= kChannels) return;  // every channel busy: the effect is dropped
    Mix_Volume(ch, effectsLevel_);
    // A looping effect shares its voice with nothing.
    channelIds_[size_t(ch)] = {id};
    channelStart_[size_t(ch)] = loop ? 0 : now;
}

unsigned MixerAudio::channelEffect(int channel) const {
    settle();
    if (!open_ || channel < 0 || channel >= kChannels || !Mix_Playing(channel)) return 0;
    const std::vector<unsigned>& ids = channelIds_[size_t(channel)];
    return ids.empty() ? 0 : ids.front();
}

int MixerAudio::channelCopies(int channel) const {
    settle();
    if (!open_ || channel < 0 || channel >= kChannels || !Mix_Playing(channel)) return 0;
    return int(channelIds_[size_t(channel)].size());
}

// Each playing channel that holds id loses one copy of it. At level 50, stopping 7 on a channel
// with ids 7 and 8 leaves 8 playing and lowers the volume from 100 to 50.
void MixerAudio::stopEffect(unsigned id) {
    settle();
    if (!open_ || id == 0) return;
    // A channel that finished may already carry a newer effect; only halt the one still playing
    // id, and a shared voice only once none of its copies is left.
    for (int ch = 0; ch < kChannels; ++ch) {
        std::vector<unsigned>& ids = channelIds_[size_t(ch)];
        const auto it = std::find(ids.begin(), ids.end(), id);
        if (it == ids.end() || !Mix_Playing(ch)) continue;
        ids.erase(it);
        if (ids.empty()) {
            Mix_HaltChannel(ch);
        } else {
            Mix_Volume(ch, std::min(MIX_MAX_VOLUME, effectsLevel_ * int(ids.size())));
        }
    }
}

void MixerAudio::pauseAllEffects() {
    settle();
    if (open_) Mix_Pause(-1);
}

void MixerAudio::resumeAllEffects() {
    settle();
    if (open_) Mix_Resume(-1);
}

void MixerAudio::setEffectsVolume(float v) {
    settle();
    effectsLevel_ = mixerVolume(v);
    if (!open_) return;
    // This sets every channel to the single-copy level, so the loop must follow it to raise the
    // shared voices again.
    Mix_Volume(-1, effectsLevel_);
    for (int ch = 0; ch < kChannels; ++ch) {
        const int copies = channelCopies(ch);
        if (copies > 1) Mix_Volume(ch, std::min(MIX_MAX_VOLUME, effectsLevel_ * copies));
    }
}

// Frees the sounds but leaves the device open, unlike close, so a later play loads its file again.
void MixerAudio::end() {
    settle();
    freeAll();
}

}  // namespace df::sdl
