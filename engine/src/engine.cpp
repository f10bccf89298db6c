/*
 * Keeps the process-wide host pointer and the store behind userDefault(), and resets all the
 * services in one call. The store is built on first use from the directory set at that time, and
 * built again after a reset.
 */
#include "eng/engine.h"

#include "eng/audio.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/host.h"
#include "eng/log.h"
#include "eng/notification_center.h"
#include "eng/sprite_frame.h"
#include "eng/texture.h"
#include "eng/user_default.h"
#include "font.h"

#include <memory>

namespace eng {

namespace {
Host* g_host = nullptr;
std::string g_storeDir = ".";
std::unique_ptr<KeyValueStore> g_store;
}  // namespace

// Naming the same directory again keeps the open store; another one destroys it, so pointers from
// userDefault() must not be kept across the change.
void setUserDefaultDirectory(const std::string& directory) {
    if (directory == g_storeDir && g_store) return;
    g_storeDir = directory;
    g_store.reset();
}

const std::string& userDefaultDirectory() { return g_storeDir; }

KeyValueStore* userDefault() {
    if (!g_store) g_store = std::make_unique<KeyValueStore>(g_storeDir);
    return g_store.get();
}

void resetUserDefault() { g_store.reset(); }

void setHost(Host* h) { g_host = h; }
Host* host() { return g_host; }

void resetEngine() {
    // The scene first: its nodes hold frames and textures.
    Director::get()->purge();
    SpriteFrameCache::reset();
    TextureCache::reset();
    Director::reset();
    NotificationCenter::reset();
    Audio::reset();
    FileUtils::reset();
    resetUserDefault();
    font::resetFaces();
    resetLogOnce();
}

}  // namespace eng
