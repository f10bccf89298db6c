#include "eng/context.h"

#include <utility>

#include "core/context_impl.h"
#include "eng/user_default.h"

namespace eng {

namespace {
Context* g_current = nullptr;
// The plain context made for code that uses a service before any context exists.
Context* g_implicit = nullptr;
bool g_lookingAhead = true;
}  // namespace

void setLookingAhead(bool on) { g_lookingAhead = on; }
bool lookingAhead() { return g_lookingAhead; }

Context::Context(const ContextDesc& desc) : desc_(desc), logSink_(desc.log) {}

Context::~Context() { tearDown(); }

void Context::tearDown() {
    // The application's state before anything it may hold on to.
    appState_.reset();
    // The scene first: its nodes hold frames and textures, and textures give their names
    // back to a renderer that is still there.
    if (director_) director_->purge();
    particles_.reset();
    spriteFrames_.reset();
    textures_.reset();
    director_.reset();
    notifications_.reset();
    audio_.reset();
    files_.reset();
    store_.reset();
    fonts_.reset();
    loggedOnce_.clear();
}

Director& Context::director() {
    if (!director_) {
        director_.reset(new Director());
        director_->setClock(desc_.clock);
        director_->setRenderer(desc_.renderer);
    }
    return *director_;
}

TextureCache& Context::textures() {
    if (!textures_) textures_.reset(new TextureCache());
    return *textures_;
}

SpriteFrameCache& Context::spriteFrames() {
    if (!spriteFrames_) spriteFrames_.reset(new SpriteFrameCache());
    return *spriteFrames_;
}

NotificationCenter& Context::notifications() {
    if (!notifications_) notifications_ = std::make_unique<NotificationCenter>();
    return *notifications_;
}

Audio& Context::audio() {
    if (!audio_) {
        audio_ = std::make_unique<Audio>();
        audio_->setBackend(desc_.audio);
    }
    return *audio_;
}

FileUtils& Context::files() {
    if (!files_) {
        files_ = std::make_unique<FileUtils>();
        files_->setResourceRoot(desc_.resourceRoot);
        files_->setSearchPaths(desc_.searchPaths);
    }
    return *files_;
}

KeyValueStore& Context::store() {
    if (!store_) store_ = std::make_unique<KeyValueStore>(desc_.dataDirectory, "progress.store", desc_.files);
    return *store_;
}

ParticleLibrary& Context::particles() {
    if (!particles_) particles_ = std::make_unique<ParticleLibrary>();
    return *particles_;
}

font::Library& Context::fontLibrary() {
    if (!fonts_) fonts_ = font::makeLibrary();
    return *fonts_;
}

Context& context() {
    if (!g_current) g_current = g_implicit = new Context(ContextDesc{});
    return *g_current;
}

Context* createContext(const ContextDesc& desc) {
    Context* c = new Context(desc);
    // Where the log goes is the process's choice, made before any context perhaps.
    if (!desc.log && g_current) c->logSink() = g_current->logSink();
    g_current = c;
    // The director exists from the start, so the clock and renderer are wired at once.
    g_current->director();
    return g_current;
}

void destroyContext(Context* c) {
    if (!c) c = g_current;
    if (!c) return;
    // Services asked for during the tear-down find the dying context, not a new one.
    Context* previous = g_current;
    g_current = c;
    delete c;
    g_current = previous == c ? nullptr : previous;
    if (c == g_implicit) g_implicit = nullptr;
}

Context* currentContext() { return g_current; }

void setCurrentContext(Context* c) { g_current = c; }

AppState* appState() { return g_current ? g_current->appState().get() : nullptr; }

void setAppState(std::unique_ptr<AppState> state) { context().appState() = std::move(state); }

int frame(double elapsedSeconds, FrameDraw draw) { return context().director().frame(elapsedSeconds, draw); }

// --- the services' get() ---------------------------------------------------------------

Director* Director::get() { return &context().director(); }
TextureCache* TextureCache::get() { return &context().textures(); }
SpriteFrameCache* SpriteFrameCache::get() { return &context().spriteFrames(); }
NotificationCenter* NotificationCenter::get() { return &context().notifications(); }
Audio* Audio::get() { return &context().audio(); }
FileUtils* FileUtils::get() { return &context().files(); }
KeyValueStore* userDefault() { return &context().store(); }
Host* currentHost() { return g_current ? g_current->host() : nullptr; }

}  // namespace eng
