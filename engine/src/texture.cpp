#include "eng/texture.h"

#include <algorithm>

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/renderer.h"

namespace eng {

namespace {
std::unique_ptr<TextureCache>& instance() {
    // Never destroyed: static destructors at exit must not tear down a live scene in an unknown order.
    static auto* c = new std::unique_ptr<TextureCache>();
    return *c;
}

// Textures are drawn with premultiplied alpha.
Image premultiply(const Image& in) {
    Image out = in;
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        const unsigned a = out.rgba[i + 3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) out.rgba[i + k] = static_cast<uint8_t>((out.rgba[i + k] * a + 127) / 255);
    }
    return out;
}
}  // namespace

Texture::~Texture() {
    if (instance()) instance()->textureDied(this);
}

Size Texture::contentSize() const {
    const float s = Director::get()->getContentScaleFactor();
    return Size(width_ / s, height_ / s);
}

TextureCache* TextureCache::get() {
    if (!instance()) instance().reset(new TextureCache());
    return instance().get();
}

void TextureCache::reset() { instance().reset(); }

TextureCache::~TextureCache() {
    for (auto& [name, t] : byName_) t->release();
    byName_.clear();
    // Textures still held elsewhere outlive the cache; they must not call back into it.
    live_.clear();
}

void TextureCache::textureDied(Texture* t) {
    auto it = std::find(live_.begin(), live_.end(), t);
    if (it != live_.end()) live_.erase(it);
    if (Renderer* r = Director::get()->renderer()) r->destroyTexture(t->id_);
}

void TextureCache::upload(Texture* t, const Image& image) {
    if (Renderer* r = Director::get()->renderer()) r->uploadTexture(t->id_, premultiply(image));
}

Texture* TextureCache::make(const std::string& name, const std::string& path, const Image& image,
                            bool keepPixels) {
    auto* t = new Texture();
    t->id_ = nextId_++;
    t->width_ = image.width;
    t->height_ = image.height;
    t->name_ = name;
    t->path_ = path;
    if (keepPixels) t->image_ = std::make_unique<Image>(image);
    live_.push_back(t);
    upload(t, image);
    return t;
}

Texture* TextureCache::addImage(const std::string& name) {
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    const std::string path = FileUtils::get()->fullPathFor(name);
    if (path.empty()) return nullptr;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        logOnce("unreadable:" + name, "engine: cannot read picture %s", name.c_str());
        return nullptr;
    }
    DecodeResult r = decodeImage(bytes.data(), bytes.size());
    if (!r.ok()) {
        logOnce("undecodable:" + name, "engine: cannot decode picture %s: %s", name.c_str(), r.error.c_str());
        return nullptr;
    }
    Texture* t = make(name, path, r.image, false);
    byName_[name] = t;  // the cache's reference
    return t;
}

Texture* TextureCache::addImageData(const std::string& key, const Image& image, bool cacheByKey) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    Texture* t = make(key, {}, image, true);
    if (cacheByKey) {
        if (auto it = byName_.find(key); it != byName_.end()) it->second->release();
        byName_[key] = t;
    } else {
        t->autorelease();
    }
    return t;
}

Texture* TextureCache::textureForKey(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(Texture* t) {
    for (auto it = byName_.begin(); it != byName_.end(); ++it) {
        if (it->second == t) {
            byName_.erase(it);
            t->release();
            return;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = byName_.begin(); it != byName_.end();) {
        if (it->second->refCount() == 1) {
            Texture* t = it->second;
            it = byName_.erase(it);
            t->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::reloadAllTextures() {
    Renderer* r = Director::get()->renderer();
    if (!r) return;
    for (Texture* t : live_) {
        if (t->image_) {
            upload(t, *t->image_);
            continue;
        }
        std::vector<uint8_t> bytes;
        if (t->path_.empty() || !readWholeFile(t->path_, bytes)) continue;
        DecodeResult d = decodeImage(bytes.data(), bytes.size());
        if (d.ok()) upload(t, d.image);
    }
}

}  // namespace eng
