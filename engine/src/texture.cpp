/*
 * Turns pictures into renderer textures and shares them by name. Small pictures are packed into
 * large shared pages, others get a texture of their own. The cache's two maps hold one reference
 * per entry, while live_ lists existing textures without owning them. A dying Texture reports to
 * textureDied, which frees its renderer texture, or its page once no picture is left there. Pages
 * and single textures take ids from one counter, so an id names one or the other. Pages keep their
 * pixels in memory, so a picture can be cut out again or a page sent anew.
 */
#include "eng/texture.h"

#include <algorithm>
#include <cmath>

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/renderer.h"

namespace eng {

namespace {

// Textures are drawn with premultiplied alpha.
Image premultiply(const Image& in) {
    Image out = in;
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        const unsigned a = out.rgba[i + 3];
        if (a == 255) continue;
        // Adding 127 rounds to nearest: colour 100 at alpha 129 gives 13027 / 255 = 51, where
        // plain truncation would give 50. Alpha itself stays as it was.
        for (int k = 0; k < 3; ++k) out.rgba[i + k] = static_cast<uint8_t>((out.rgba[i + k] * a + 127) / 255);
    }
    return out;
}

// Each packed picture is ringed by copies of its edge pixels, so linear filtering at its
// edges (and sprites drawn smaller than the picture) never blends in a neighbour.
constexpr int kPad = 2;
constexpr float kMaxSidePoints = 512;
constexpr float kMaxAreaPoints = 256 * 256;

// The limits are in points, so they grow with the content scale. At scale 1 a 512x128 picture just
// fits the area limit and 512x129 does not; at scale 2 the longest side may reach 1024 pixels. The
// added half absorbs float rounding. Empty pictures are refused, which paddedPicture relies on for
// its clamps.
bool isSmall(int w, int h) {
    const float s = Director::get()->getContentScaleFactor();
    return w > 0 && h > 0 && float(std::max(w, h)) <= kMaxSidePoints * s + 0.5f &&
           float(w) * float(h) <= kMaxAreaPoints * s * s + 0.5f;
}

// The picture premultiplied, with its edges extruded by kPad on every side.
Image paddedPicture(const Image& straight) {
    const Image src = premultiply(straight);
    Image out;
    out.width = src.width + 2 * kPad;
    out.height = src.height + 2 * kPad;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        // Rows and columns in the border map to the nearest edge pixel: for a height of 10, output
        // rows 0 to 2 read row 0 and rows 11 to 13 read row 9.
        const int sy = std::clamp(y - kPad, 0, src.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int sx = std::clamp(x - kPad, 0, src.width - 1);
            const uint8_t* p = &src.rgba[(size_t(sy) * size_t(src.width) + size_t(sx)) * 4];
            std::copy(p, p + 4, &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4]);
        }
    }
    return out;
}

// Skyline packing: the page's free space is the area below a step line across its width;
// a slot goes where its bottom edge ends highest, leftmost on a tie.
class Skyline {
public:
    explicit Skyline(int side) : side_(side) { segs_.push_back({0, 0, side}); }

    // Finds a w by h slot and raises the line over it. The segments stay sorted, touch each other
    // and span the full width. On a side of 100 holding one 40x20 slot, a 50x10 slot would end at
    // 30 from x = 0 but at 10 from x = 40, so it goes to (40, 0). On failure the line is
    // unchanged, so the caller can try another page.
    bool place(int w, int h, int& outX, int& outY) {
        size_t best = segs_.size();
        int bestY = 0, bestBottom = side_ + 1;
        for (size_t i = 0; i < segs_.size(); ++i) {
            if (segs_[i].x + w > side_) break;
            int y = 0;
            // The slot must clear the lowest-reaching step it spans, so take the largest y of the
            // segments under its width.
            for (size_t j = i, covered = 0; covered < size_t(w); ++j) {
                y = std::max(y, segs_[j].y);
                covered = size_t(segs_[j].x + segs_[j].w - segs_[i].x);
            }
            if (y + h <= side_ && y + h < bestBottom) {
                best = i;
                bestY = y;
                bestBottom = y + h;
            }
        }
        if (best == segs_.size()) return false;
        outX = segs_[best].x;
        outY = bestY;
        const int right = outX + w;
        segs_.insert(segs_.begin() + std::ptrdiff_t(best), Seg{outX, bestY + h, w});
        // Trim what the new segment now covers: whole segments go, and the one sticking out on the
        // right keeps its remainder. In the example above {40, 0, 60} becomes {90, 0, 10}.
        for (size_t j = best + 1; j < segs_.size();) {
            Seg& s = segs_[j];
            if (s.x >= right) break;
            const int cut = right - s.x;
            if (cut >= s.w) {
                segs_.erase(segs_.begin() + std::ptrdiff_t(j));
                continue;
            }
            s.x += cut;
            s.w -= cut;
            break;
        }
        // Neighbours at equal height become one segment, so the list does not fill up with
        // needless steps.
        for (size_t j = 1; j < segs_.size();) {
            if (segs_[j].y == segs_[j - 1].y) {
                segs_[j - 1].w += segs_[j].w;
                segs_.erase(segs_.begin() + std::ptrdiff_t(j));
            } else {
                ++j;
            }
        }
        return true;
    }

private:
    struct Seg {
        int x, y, w;  // y: the first free row below this stretch of the line
    };
    int side_;
    std::vector<Seg> segs_;
};
}  // namespace

// A shared texture and its copy in memory, which takes 4 MB at side 1024 and 16 MB at 2048. New
// pictures are written there first, and standaloneFor and reloadAllTextures read from it instead
// of from files.
struct TextureCache::Page {
    Page(uint32_t id_, int side) : id(id_), sky(side) {
        pixels.width = pixels.height = side;
        pixels.rgba.assign(size_t(side) * size_t(side) * 4, 0);
    }
    uint32_t id;
    Image pixels;  // premultiplied, as uploaded
    Skyline sky;
    int pictures = 0;  // live textures drawn from it
};

Texture::~Texture() {
    if (cache_) cache_->textureDied(this);
}

Size Texture::contentSize() const {
    // Stored sizes are in pixels, the result is in points: 200 pixels at scale 2 make 100.
    const float s = Director::get()->getContentScaleFactor();
    return Size(width_ / s, height_ / s);
}

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
    // Release while live_ is still filled: textures that die here must find themselves in it to
    // have their renderer textures destroyed.
    for (auto& [name, t] : byName_) t->release();
    byName_.clear();
    for (auto& [name, t] : standalone_) t->release();
    standalone_.clear();
    // Textures still held elsewhere outlive the cache; they must not call back into it.
    for (Texture* t : live_) t->cache_ = nullptr;
    live_.clear();
}

int TextureCache::pageSide() const { return Director::get()->getContentScaleFactor() > 1.001f ? 2048 : 1024; }

// A packed texture carries its page's id, so the page is found by id. Null and unpacked textures
// have no page.
TextureCache::Page* TextureCache::pageOf(const Texture* t) const {
    if (!t || !t->packed_) return nullptr;
    for (const auto& p : pages_)
        if (p->id == t->id_) return p.get();
    return nullptr;
}

const Image* TextureCache::pagePixels(const Texture* t) const {
    const Page* p = pageOf(t);
    return p ? &p->pixels : nullptr;
}

void TextureCache::textureDied(Texture* t) {
    // One that outlived an earlier cache: its ids may name this cache's textures now.
    auto it = std::find(live_.begin(), live_.end(), t);
    if (it == live_.end()) return;
    live_.erase(it);
    Renderer* r = Director::get()->renderer();
    // An unpacked texture has its id to itself, while a packed one shares it with the rest of its
    // page.
    if (!t->packed_) {
        if (r) r->destroyTexture(t->id_);
        return;
    }
    // Space left by a dead picture is not reused; an empty page goes altogether.
    Page* p = pageOf(t);
    if (!p || --p->pictures > 0) return;
    // The id has to be read before the erase, which destroys the page p points to.
    if (r) r->destroyTexture(p->id);
    pages_.erase(std::find_if(pages_.begin(), pages_.end(), [p](const auto& q) { return q.get() == p; }));
}

// Pixels already premultiplied go out as they are; multiplying them by alpha a second time would
// darken translucent edges. With no renderer nothing is sent.
void TextureCache::upload(Texture* t, const Image& image) {
    Renderer* r = Director::get()->renderer();
    if (!r) return;
    if (t->pixelsPremultiplied_)
        r->uploadTexture(t->id_, image);
    else
        r->uploadTexture(t->id_, premultiply(image));
}

// Returns null when the padded picture does not fit a page, and addImage then gives it a texture
// of its own.
Texture* TextureCache::pack(const std::string& name, const std::string& path, const Image& image) {
    const int w = image.width + 2 * kPad, h = image.height + 2 * kPad;
    const int side = pageSide();
    if (w > side || h > side) return nullptr;
    Page* page = nullptr;
    int x = 0, y = 0;
    for (const auto& p : pages_) {
        // Test the side first: place() takes the slot when it succeeds, and the row offsets and uv
        // below assume a page of the current side, which follows the content scale.
        if (p->pixels.width == side && p->sky.place(w, h, x, y)) {
            page = p.get();
            break;
        }
    }
    const bool fresh = page == nullptr;
    if (fresh) {
        pages_.push_back(std::make_unique<Page>(nextId_++, side));
        page = pages_.back().get();
        if (!page->sky.place(w, h, x, y)) {
            pages_.pop_back();
            return nullptr;
        }
    }
    const Image region = paddedPicture(image);
    const size_t row = size_t(w) * 4;
    for (int r = 0; r < h; ++r)
        std::copy_n(&region.rgba[size_t(r) * row], row,
                    &page->pixels.rgba[(size_t(y + r) * size_t(side) + size_t(x)) * 4]);
    ++page->pictures;

    auto* t = new Texture();
    t->id_ = page->id;
    t->width_ = image.width;
    t->height_ = image.height;
    t->packed_ = true;
    const float inv = 1.0f / float(side);
    // The uv leaves the padding out: a 100-pixel-wide picture in a slot at x = 0 on a 1024 page
    // starts at 2/1024 and is 100/1024 wide.
    t->uv_ = Rect(float(x + kPad) * inv, float(y + kPad) * inv, float(image.width) * inv, float(image.height) * inv);
    t->name_ = name;
    t->path_ = path;
    live_.push_back(t);
    t->cache_ = this;
    if (Renderer* r = Director::get()->renderer()) {
        // The renderer has not seen a fresh page's id yet, so it gets the whole page; later
        // pictures send just their own padded region.
        if (fresh)
            r->uploadTexture(page->id, page->pixels);
        else
            r->uploadTextureRegion(page->id, page->pixels, x, y, region);
    }
    return t;
}

Texture* TextureCache::make(const std::string& name, const std::string& path, const Image& image, bool keepPixels) {
    auto* t = new Texture();
    t->id_ = nextId_++;
    t->width_ = image.width;
    t->height_ = image.height;
    t->name_ = name;
    t->path_ = path;
    // Kept for pictures that came from memory: they have no path to read again on a reload.
    if (keepPixels) t->image_ = std::make_unique<Image>(image);
    live_.push_back(t);
    t->cache_ = this;
    upload(t, image);
    return t;
}

// The returned texture belongs to the cache, so a caller that keeps it must retain it. The
// packable flag counts on the first load only; later calls return the stored texture as it is.
// Failures are not stored, so the next call tries again.
Texture* TextureCache::addImage(const std::string& name, bool packable) {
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
    Texture* t = nullptr;
    if (packable && isSmall(r.image.width, r.image.height)) t = pack(name, path, r.image);
    if (!t) t = make(name, path, r.image, false);
    byName_[name] = t;  // the cache's reference
    return t;
}

Texture* TextureCache::addImageData(const std::string& key, const Image& image, bool cacheByKey) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    Texture* t = make(key, {}, image, true);
    if (cacheByKey) {
        // The new texture takes over the key. Holders of the old one keep it alive through their
        // own references.
        if (auto it = byName_.find(key); it != byName_.end()) it->second->release();
        byName_[key] = t;
    } else {
        // Without a key the cache holds no reference, so the caller must retain the texture to
        // keep it.
        t->autorelease();
    }
    return t;
}

Texture* TextureCache::textureForKey(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// Drops the cache's reference only; the texture lives on while others hold it.
void TextureCache::removeTexture(Texture* t) {
    for (auto* map : {&byName_, &standalone_}) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            if (it->second == t) {
                map->erase(it);
                t->release();
                return;
            }
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto* map : {&standalone_, &byName_}) {
        for (auto it = map->begin(); it != map->end();) {
            // A count of 1 means the cache's own reference is the last one. The entry is erased
            // before the release, so the map does not hold a dead pointer.
            if (it->second->refCount() == 1) {
                Texture* t = it->second;
                it = map->erase(it);
                t->release();
            } else {
                ++it;
            }
        }
    }
}

// Gives the picture of a packed texture as a texture of its own, made once per name and then
// shared. A texture without a page, or null, comes straight back.
Texture* TextureCache::standaloneFor(Texture* t) {
    const Page* p = pageOf(t);
    if (!p) return t;
    if (auto it = standalone_.find(t->name_); it != standalone_.end()) return it->second;
    // Cut from the page rather than read from the file again: the picture is small, and
    // its pixels are already premultiplied there.
    Image img;
    img.width = t->width_;
    img.height = t->height_;
    img.rgba.resize(size_t(img.width) * size_t(img.height) * 4);
    const int side = p->pixels.width;
    // The uv origin times the side gives back the pixel position, already past the padding;
    // rounding removes the float error.
    const int x0 = int(std::lround(t->uv_.origin.x * float(side))),
              y0 = int(std::lround(t->uv_.origin.y * float(side)));
    const size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&p->pixels.rgba[(size_t(y0 + y) * size_t(side) + size_t(x0)) * 4], row, &img.rgba[size_t(y) * row]);
    auto* s = new Texture();
    s->id_ = nextId_++;
    s->width_ = img.width;
    s->height_ = img.height;
    s->name_ = t->name_;
    s->path_ = t->path_;
    // Must be set before upload(), which would otherwise premultiply these pixels again.
    s->pixelsPremultiplied_ = true;
    s->image_ = std::make_unique<Image>(std::move(img));
    live_.push_back(s);
    s->cache_ = this;
    upload(s, *s->image_);
    standalone_[t->name_] = s;  // the cache's reference
    return s;
}

// Sends the pixels again under the same ids, so existing Texture objects stay valid. Packed ones
// are covered by their pages.
void TextureCache::reloadAllTextures() {
    Renderer* r = Director::get()->renderer();
    if (!r) return;
    for (const auto& p : pages_) r->uploadTexture(p->id, p->pixels);
    for (Texture* t : live_) {
        if (t->packed_) continue;
        // Kept pixels come before the file: a standalone copy also has a path, but its flag says
        // premultiplied, which the file's pixels are not.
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
