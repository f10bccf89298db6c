#pragma once
// The context's private side: the services it owns, reached by the services' get().
#include <memory>
#include <string>
#include <unordered_set>

#include "eng/audio.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/key_value_store.h"
#include "eng/notification_center.h"
#include "eng/sprite_frame.h"
#include "eng/texture.h"
#include "particles/particle_library.h"
#include "text/font.h"

namespace eng {

class Context {
public:
    explicit Context(const ContextDesc& desc);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Each service is made on first use, so one that is asked for while the context is
    // being torn down is still there to answer.
    Director& director();
    TextureCache& textures();
    SpriteFrameCache& spriteFrames();
    NotificationCenter& notifications();
    Audio& audio();
    FileUtils& files();
    KeyValueStore& store();
    font::Library& fontLibrary();
    ParticleLibrary& particles();
    Host* host() const { return desc_.host; }

    std::unique_ptr<AppState>& appState() { return appState_; }

    LogSink& logSink() { return logSink_; }
    std::unordered_set<std::string>& loggedOnce() { return loggedOnce_; }

private:
    void tearDown();

    ContextDesc desc_;
    LogSink logSink_;
    std::unordered_set<std::string> loggedOnce_;
    std::unique_ptr<AppState> appState_;
    std::unique_ptr<Director> director_;
    std::unique_ptr<ParticleLibrary> particles_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<SpriteFrameCache> spriteFrames_;
    std::unique_ptr<NotificationCenter> notifications_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<FileUtils> files_;
    std::unique_ptr<KeyValueStore> store_;
    font::LibraryPtr fonts_;
};

// The current context; a plain one is made when there is none.
Context& context();
// The current context's host; null without a context or a host, and then every host call
// is skipped.
Host* currentHost();

}  // namespace eng
