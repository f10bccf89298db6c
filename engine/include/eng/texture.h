#pragma once
// Textures and the texture cache. Content size in points is pixel size / content scale.
// Small pictures loaded from files share atlas pages, so that neighbouring sprites of
// different pictures draw in one batch: such a texture keeps its own name and sizes but
// is drawn from its page, through its rectangle there.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/geometry.h"
#include "eng/ref.h"

namespace eng {

struct Image;

class TextureCache;

class Texture : public Ref {
public:
    ~Texture() override;
    // The GPU texture its quads name: the page's for a packed picture.
    uint32_t id() const { return id_; }
    int pixelsWide() const { return width_; }
    int pixelsHigh() const { return height_; }
    Size pixelSize() const { return Size(float(width_), float(height_)); }
    Size contentSize() const;
    // The file name it was loaded from, or the key it was made under.
    const std::string& name() const { return name_; }
    // Pixels kept for a texture not read from a file (made in memory, or a standalone copy
    // cut from a page), so it can be uploaded again.
    const Image* retainedImage() const { return image_.get(); }

    // Shares a page with other pictures.
    bool isPacked() const { return packed_; }
    // The picture's rectangle in the texture id() names, normalised, top-left origin;
    // (0, 0, 1, 1) unless packed.
    const Rect& uvRect() const { return uv_; }
    // Texture coordinates over this picture (0..1) to coordinates in id()'s texture.
    float mapU(float u) const { return uv_.origin.x + u * uv_.size.width; }
    float mapV(float v) const { return uv_.origin.y + v * uv_.size.height; }

private:
    friend class TextureCache;
    Texture() = default;
    uint32_t id_ = 0;
    int width_ = 0, height_ = 0;
    bool packed_ = false;
    bool pixelsPremultiplied_ = false;  // image_ holds pixels taken from a page
    Rect uv_{0, 0, 1, 1};
    std::string name_;
    std::string path_;  // resolved file, empty for textures made from memory
    std::unique_ptr<Image> image_;
    TextureCache* cache_ = nullptr;  // the cache that made it, while that cache lives
};

class TextureCache {
public:
    // The current context's cache.
    static TextureCache* get();
    ~TextureCache();

    // A picture file through the search path; null (logged once) if missing or undecodable.
    // Small pictures are packed into a shared page unless `packable` is false (pictures
    // that are atlases themselves).
    Texture* addImage(const std::string& name, bool packable = true);
    // A texture from pixels in memory (decoded photos, rendered text). The key need not be unique.
    Texture* addImageData(const std::string& key, const Image& image, bool cacheByKey = true);
    Texture* textureForKey(const std::string& name) const;
    void removeTexture(Texture* t);
    // Drops cached textures that nothing else holds.
    void removeUnusedTextures();
    // After the drawing context was lost: upload every live texture and page again.
    void reloadAllTextures();
    // A texture of its own with the same picture, for drawing past a packed picture's edges
    // (where the page holds its neighbours); `t` itself when it is not packed. Made once.
    Texture* standaloneFor(Texture* t);
    // Packed: pictures no longer than 512 points and no larger than 256 x 256 points, so
    // every art set packs the same ones. Pages are 1024 pixels square, 2048 above a content
    // scale of 1; each keeps its pixels (4 or 16 MiB) to be uploaded again.
    int pageSide() const;
    size_t pageCount() const { return pages_.size(); }
    // The premultiplied pixels of the page a packed texture lies in, kept to upload the page
    // again; null for a texture that is not packed.
    const Image* pagePixels(const Texture* t) const;
    size_t cachedCount() const { return byName_.size(); }
    // Every texture alive, cached or not.
    size_t liveCount() const { return live_.size(); }
    const std::vector<Texture*>& liveTextures() const { return live_; }
    // Textures call this when they die.
    void textureDied(Texture* t);

private:
    struct Page;
    friend class Context;
    TextureCache();
    Texture* make(const std::string& name, const std::string& path, const Image& image, bool keepPixels);
    Texture* pack(const std::string& name, const std::string& path, const Image& image);
    void upload(Texture* t, const Image& image);
    Page* pageOf(const Texture* t) const;

    std::unordered_map<std::string, Texture*> byName_;
    std::unordered_map<std::string, Texture*> standalone_;  // by the packed picture's name
    std::vector<Texture*> live_;
    std::vector<std::unique_ptr<Page>> pages_;
    uint32_t nextId_ = 1;
};

}  // namespace eng
