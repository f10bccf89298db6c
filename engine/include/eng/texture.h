#pragma once
// Textures and the texture cache. Content size in points is pixel size / content scale.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/geometry.h"
#include "eng/ref.h"

namespace eng {

struct Image;

class Texture : public Ref {
public:
    ~Texture() override;
    uint32_t id() const { return id_; }
    int pixelsWide() const { return width_; }
    int pixelsHigh() const { return height_; }
    Size pixelSize() const { return Size(float(width_), float(height_)); }
    Size contentSize() const;
    // The file name it was loaded from, or the key it was made under.
    const std::string& name() const { return name_; }
    // Pixels kept for a texture that did not come from a file, so it can be uploaded again.
    const Image* retainedImage() const { return image_.get(); }

private:
    friend class TextureCache;
    Texture() = default;
    uint32_t id_ = 0;
    int width_ = 0, height_ = 0;
    std::string name_;
    std::string path_;  // resolved file, empty for textures made from memory
    std::unique_ptr<Image> image_;
};

class TextureCache {
public:
    static TextureCache* get();
    static void reset();
    ~TextureCache();

    // A picture file through the search path; null (logged once) if missing or undecodable.
    Texture* addImage(const std::string& name);
    // A texture from pixels in memory (decoded photos, rendered text). The key need not be unique.
    Texture* addImageData(const std::string& key, const Image& image, bool cacheByKey = true);
    Texture* textureForKey(const std::string& name) const;
    void removeTexture(Texture* t);
    // Drops cached textures that nothing else holds.
    void removeUnusedTextures();
    // After the drawing context was lost: upload every live texture again.
    void reloadAllTextures();
    size_t cachedCount() const { return byName_.size(); }
    // Every texture alive, cached or not.
    size_t liveCount() const { return live_.size(); }
    const std::vector<Texture*>& liveTextures() const { return live_; }
    // Textures call this when they die.
    void textureDied(Texture* t);

private:
    TextureCache() = default;
    Texture* make(const std::string& name, const std::string& path, const Image& image, bool keepPixels);
    void upload(Texture* t, const Image& image);

    std::unordered_map<std::string, Texture*> byName_;
    std::vector<Texture*> live_;
    uint32_t nextId_ = 1;
};

}  // namespace eng
