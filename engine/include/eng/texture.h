#pragma once
// Textures and the texture cache. Content size in points is pixel size / content scale.
// Small pictures loaded from files share atlas pages, so that neighbouring sprites of
// different pictures draw in one batch: such a texture keeps its own name and sizes but
// is drawn from its page, through its rectangle there.
//
// With a renderer, pictures can be asked for ahead (prepareImage): they are read and
// decoded off the main thread and uploaded a slice per frame. A texture is there, with
// its size, as soon as it is asked for; whatever a frame draws is on the GPU before the
// frame is drawn, loaded at once if it was not ready. Cached textures that nothing has
// used for about a second are released.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/geometry.h"
#include "eng/ref.h"
#include "eng/string_map.h"

namespace eng {

struct Image;
struct DecodeJob;
class ImageLoader;
class RenderList;
struct RenderQuad;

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
    // of a packed picture, or the few pixels of a picture of one colour), so it can be
    // uploaded again.
    const Image* retainedImage() const { return image_.get(); }

    // Shares a page with other pictures.
    bool isPacked() const { return packed_; }
    // A picture of one colour: the GPU holds a few pixels of it, which draw the same.
    bool isUniform() const { return uniform_; }
    // Its pixels are still on their way to the GPU.
    bool isLoading() const { return loading_; }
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
    bool uniform_ = false;
    bool loading_ = false;
    bool keptUntilUsed_ = false;        // the cache holds a second reference until it is first asked for
    bool pixelsPremultiplied_ = false;  // image_ holds premultiplied pixels
    int pageX_ = 0, pageY_ = 0;         // packed: the top-left of its padded picture on the page
    int unusedScans_ = 0;               // scans of the cache that found nothing else holding it
    size_t gpuBytes_ = 0;               // what the GPU holds for it, when not packed
    Rect uv_{0, 0, 1, 1};
    std::string name_;
    std::string path_;  // resolved file, empty for textures made from memory
    std::unique_ptr<Image> image_;
    TextureCache* cache_ = nullptr;  // the cache that made it, while that cache lives
};

// How a picture asked for ahead is kept.
enum class Prepare {
    Keep,       // decoded now, off the main thread, and kept for the cache's life
    UntilUsed,  // decoded now, kept until it is first asked for; released when unused after that
    WhenDrawn,  // kept, but sized from its header and not decoded until something draws it
                // (pictures that are rarely shown)
};

class TextureCache {
public:
    // The current context's cache.
    static TextureCache* get();
    ~TextureCache();

    // A picture file through the search path; null (logged once) if missing or undecodable.
    // Small pictures are packed into a shared page unless `packable` is false (pictures
    // that are atlases themselves).
    Texture* addImage(std::string_view name, bool packable = true);
    // A texture from pixels in memory (decoded photos, rendered text). The key need not be unique.
    Texture* addImageData(const std::string& key, const Image& image, bool cacheByKey = true);
    // New pixels, of any size, for a texture made by addImageData that nothing else shares
    // (a label's, as its text changes): the same texture, uploaded again.
    void updateImageData(Texture* t, const Image& image);
    Texture* textureForKey(const std::string& name) const;
    void removeTexture(Texture* t);
    // Drops cached textures that nothing else holds.
    void removeUnusedTextures();
    // After the drawing context was lost: upload every live texture and page again,
    // decoding the pictures' files again.
    void reloadAllTextures();
    // A texture of its own with the same picture, for drawing past a packed picture's edges
    // (where the page holds its neighbours); `t` itself when it is not packed. Made once.
    Texture* standaloneFor(Texture* t);
    // Packed: pictures no longer than 512 points and no larger than 256 x 256 points, so
    // every art set packs the same ones (above a content scale of 1, only those that fit the
    // page's height). Pages are 1024 pixels square, 2048 x 1024 above a content scale of 1;
    // their pixels live on the GPU only.
    int pageWidth() const;
    int pageHeight() const;
    size_t pageCount() const { return pages_.size(); }
    size_t cachedCount() const { return byName_.size(); }
    // Every texture alive, cached or not.
    size_t liveCount() const { return live_.size(); }
    const std::vector<Texture*>& liveTextures() const { return live_; }
    // Textures call this when they die.
    void textureDied(Texture* t);

    // --- looking ahead (only with a renderer) -------------------------------------------
    // `name` will be asked for soon. Nothing happens without a renderer, when the file is
    // not there (the request reports it) or when it is cached already (Keep then keeps it).
    // A picture asked for WhenDrawn, asked for again another way, is decoded ahead now.
    void prepareImage(const std::string& name, Prepare how = Prepare::Keep);
    // Once per drawn frame, before `list` is drawn: what was decoded ahead goes up a slice
    // at a time, every texture `list` draws is completed at once, and cached textures
    // nothing has held for about a second are released.
    void beforeDraw(const RenderList& list);
    // The threads that decode pictures asked for ahead: as the machine allows by default,
    // none where the build has no threads. With none, the main thread decodes one per drawn
    // frame. Set before the first picture is asked for ahead.
    void setDecodeWorkers(int n) { workers_ = n; }
    // A cached picture of its own that nothing will draw for a while (a screen's picture
    // under another screen) gives up its GPU storage and keeps its size: prepareImage
    // decodes it again ahead, and a frame that draws it before then loads it at once.
    // Packed, single-colour, in-memory and still-loading textures are left as they are.
    void setAside(std::string_view name);
    // Pictures asked for ahead or being uploaded that are not on the GPU yet.
    size_t pendingCount() const;
    // Waits for every picture on its way and uploads it (a lost context, tests).
    void finishLoading();
    // Bytes the GPU holds for live textures and pages.
    size_t gpuBytes() const;
    // Pictures read and decoded on the main thread as they were asked for, in that order:
    // what no one asked for ahead.
    const std::vector<std::string>& decodedWhenAskedFor() const { return decodedWhenAskedFor_; }
    // Pictures a frame drew before their pixels were decoded, in that order: each was
    // decoded, or waited for, on the main thread in that frame.
    const std::vector<std::string>& decodedWhenDrawn() const { return decodedWhenDrawn_; }
    static constexpr size_t kUploadBytesPerFrame = 512u << 10;
    // Decodes ahead start only while what waits, decoded, for its upload and what is being
    // decoded stay within this with the next picture, or when nothing does.
    static constexpr size_t kDecodedBytesAhead = 8u << 20;
    static constexpr int kUnusedScanFrames = 30;

private:
    struct Page;
    // A texture whose pixels are on their way: decoding, waiting for its first draw (no
    // job), or going up a slice at a time.
    struct Load {
        Texture* texture;
        std::shared_ptr<DecodeJob> job;
        int rowsDone = 0;        // own textures: rows uploaded so far
        bool allocated = false;  // own textures going up in slices: the GPU's storage is asked for
    };
    struct Prepared {
        std::shared_ptr<DecodeJob> job;  // null: decoded when first drawn
        Prepare how = Prepare::Keep;
        // Made when it is asked for ahead, so that the request that places it on a page (in
        // a frame) makes nothing: its file, the texture's copy of its name, and the cache's
        // entry under that name.
        std::string path;
        std::string name;
        StringMap<Texture*>::node_type entry;
        unsigned pathGeneration = 0;  // the search paths' generation `path` was found in
    };
    friend class Context;
    TextureCache();
    Texture* make(const std::string& name, const std::string& path, Image image, bool keepPixels, bool premultiplied);
    void decodeAhead(Prepared& p);
    Texture* fromPrepared(Prepared& p, bool packable);
    void enterPrepared(Prepared& p, Texture* t);
    void makeRoomForPrepared();
    bool place(Texture* t);
    Texture* newTexture(std::string name, std::string path, int w, int h);
    void upload(Texture* t, const Image& image, bool premultiplied);
    void uploadWhole(Texture* t, const Image& image);
    void allocate(Texture* t);
    void addLoad(Texture* t, std::shared_ptr<DecodeJob> job);
    void decodeAgain(Texture* t);
    static std::shared_ptr<DecodeJob> decodeJobFor(const Texture* t);
    bool finishLoad(size_t index);  // whether its pixels were decoded already
    bool drawsFrom(const RenderQuad& q, const Texture* t) const;
    bool advanceLoad(Load& l, size_t& budget);
    void dropLoadsOf(const Texture* t);
    void markPending(uint32_t id, int delta);
    void convertFinishedPreparations();
    size_t decodeBytesHeld() const;
    size_t decodesRunning() const;
    void submit(const std::shared_ptr<DecodeJob>& job);
    void completeDecode(const std::shared_ptr<DecodeJob>& job);
    void startQueuedDecodes(bool all);
    void collectUnused();
    ImageLoader& loader();
    int decodeWorkers() const;
    Page* pageOf(const Texture* t) const;
    bool isSmall(int w, int h) const;

    StringMap<Texture*> byName_;
    StringMap<Texture*> standalone_;  // by the packed picture's name
    std::vector<Texture*> live_;
    std::vector<std::unique_ptr<Page>> pages_;
    uint32_t nextId_ = 1;

    StringMap<Prepared> prepared_;                          // asked for ahead, not yet a texture
    std::vector<std::string> inFlight_;                     // prepared_ names whose decode runs
    std::vector<std::string> queued_;                       // prepared_ names whose decode waits its turn
    std::vector<Load> loads_;                               // textures whose pixels are on their way
    std::vector<std::shared_ptr<DecodeJob>> waitingLoads_;  // loads' decodes waiting their turn, before queued_
    std::vector<uint32_t> pendingById_;                     // loads per GPU texture id
    std::vector<Texture*> kept_;                            // the cache's second reference (Keep)
    std::unique_ptr<ImageLoader> loader_;
    std::vector<std::string> decodedWhenAskedFor_;
    std::vector<std::string> decodedWhenDrawn_;
    std::unique_ptr<Image> scratch_;  // premultiplied pixels on their way up, storage reused
    int framesSinceScan_ = 0;
    int workers_ = -1;  // -1: workerCount()
};

}  // namespace eng
