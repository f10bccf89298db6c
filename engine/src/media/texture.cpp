#include "eng/texture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <thread>

#include "eng/backend/renderer.h"
#include "eng/context.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/image.h"
#include "eng/log.h"
#include "eng/render_list.h"
#include "media/image_loader.h"
#include "media/texture_pages.h"

namespace eng {

namespace {

constexpr float kMaxSidePoints = 512;
constexpr float kMaxAreaPoints = 256 * 256;
// Enough of a file's start for its PNG or JPEG header.
constexpr size_t kHeaderBytes = 64u << 10;

Renderer* renderer() { return Director::get()->renderer(); }

size_t bytesOf(int w, int h) { return size_t(w) * size_t(h) * 4; }

// Pixels copied into storage that, when it must grow, takes room for twice as many: a label
// whose text widens (a score) then re-renders into what it has.
void copyKeepingRoom(Image& to, const Image& from) {
    if (to.rgba.capacity() < from.rgba.size()) to.rgba.reserve(2 * from.rgba.size());
    to.width = from.width;
    to.height = from.height;
    to.rgba.assign(from.rgba.begin(), from.rgba.end());
}

// Room for `n` elements, doubling as growing would.
template <class V>
void makeRoom(std::vector<V>& v, size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

void logReadOrDecodeFailure(const std::string& name, const std::string& error) {
    if (error == "read")
        logOnce("unreadable:" + name, "engine: cannot read picture %s", name.c_str());
    else
        logOnce("undecodable:" + name, "engine: cannot decode picture %s: %s", name.c_str(), error.c_str());
}

// The size a picture's file gives in its header: a PNG's is in its first bytes, a JPEG's may
// come after its other segments.
bool headerSize(const std::string& path, int& w, int& h) {
    std::vector<uint8_t> head;
    for (size_t bytes : {size_t(1) << 10, kHeaderBytes}) {
        if (!readFileStart(path, head, bytes)) return false;
        if (imageDimensions(head.data(), head.size(), w, h)) return true;
        if (head.size() < bytes) return false;  // the whole file was read
    }
    return false;
}

// The decoding workers: one less than the cores, at least one and at most two, so the
// main thread keeps a core to itself; none where the build has no threads.
int workerCount() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;
#else
    // Counted once: the count reads a system file.
    static const int n = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        return int(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 2u));
    }();
    return n;
#endif
}

}  // namespace

struct TextureCache::Page {
    Page(uint32_t id_, int width, int height) : id(id_), sky(width, height) {}
    uint32_t id;
    Skyline sky;
    int width() const { return sky.width(); }
    int height() const { return sky.height(); }
    int pictures = 0;  // live textures drawn from it
};

Texture::~Texture() {
    if (cache_) cache_->textureDied(this);
}

Size Texture::contentSize() const {
    const float s = Director::get()->getContentScaleFactor();
    return Size(width_ / s, height_ / s);
}

TextureCache::TextureCache() : scratch_(std::make_unique<Image>()) {}

TextureCache::~TextureCache() {
    // Workers first: nothing of theirs may outlive the cache.
    loader_.reset();
    loads_.clear();
    for (Texture* t : kept_) t->release();
    kept_.clear();
    for (auto& [name, t] : byName_) {
        if (t->keptUntilUsed_) t->release();
        t->release();
    }
    byName_.clear();
    for (auto& [name, t] : standalone_) t->release();
    standalone_.clear();
    // Textures still held elsewhere outlive the cache; they must not call back into it.
    for (Texture* t : live_) t->cache_ = nullptr;
    live_.clear();
}

ImageLoader& TextureCache::loader() {
    if (!loader_) loader_ = std::make_unique<ImageLoader>(decodeWorkers());
    return *loader_;
}

int TextureCache::pageWidth() const { return Director::get()->getContentScaleFactor() > 1.001f ? 2048 : 1024; }

// Half a square: the game's small pictures take less than half of a 2048 square, and the
// GPU's memory for a page is its whole area from the start.
int TextureCache::pageHeight() const { return 1024; }

bool TextureCache::isSmall(int w, int h) const {
    const float s = Director::get()->getContentScaleFactor();
    return w > 0 && h > 0 && float(std::max(w, h)) <= kMaxSidePoints * s + 0.5f &&
           float(w) * float(h) <= kMaxAreaPoints * s * s + 0.5f;
}

TextureCache::Page* TextureCache::pageOf(const Texture* t) const {
    if (!t || !t->packed_) return nullptr;
    for (const auto& p : pages_)
        if (p->id == t->id_) return p.get();
    return nullptr;
}

void TextureCache::markPending(uint32_t id, int delta) {
    if (id >= pendingById_.size()) pendingById_.resize(size_t(id) + 64, 0);
    pendingById_[id] = uint32_t(int(pendingById_[id]) + delta);
}

void TextureCache::allocate(Texture* t) {
    if (Renderer* r = renderer()) {
        r->allocateTexture(t->id_, t->width_, t->height_);
        t->gpuBytes_ = bytesOf(t->width_, t->height_);
    }
}

void TextureCache::uploadWhole(Texture* t, const Image& image) {
    if (Renderer* r = renderer()) {
        r->uploadTexture(t->id_, image);
        t->gpuBytes_ = bytesOf(image.width, image.height);
    }
}

int TextureCache::decodeWorkers() const { return workers_ >= 0 ? workers_ : workerCount(); }

size_t TextureCache::pendingCount() const { return loads_.size() + inFlight_.size() + queued_.size(); }

// Decoded pixels held for pictures that go up in slices, and what the decodes running will
// hold when they finish.
size_t TextureCache::decodeBytesHeld() const {
    size_t n = 0;
    auto add = [&n](const DecodeJob& job) {
        if (job.sliced) n += job.done.load(std::memory_order_acquire) ? job.pixels.rgba.size() : job.expectedBytes;
    };
    for (const Load& l : loads_)
        if (l.job && l.job->submitted) add(*l.job);
    for (const std::string& name : inFlight_)
        if (auto it = prepared_.find(name); it != prepared_.end() && it->second.job) add(*it->second.job);
    return n;
}

size_t TextureCache::decodesRunning() const {
    auto running = [](const std::shared_ptr<DecodeJob>& job) {
        return job && job->submitted && !job->done.load(std::memory_order_acquire);
    };
    size_t n = 0;
    for (const Load& l : loads_) n += running(l.job);
    for (const std::string& name : inFlight_)
        if (auto it = prepared_.find(name); it != prepared_.end()) n += running(it->second.job);
    return n;
}

// Decoded pixels wait in memory until they are uploaded, a slice per frame: a boot's worth
// of screen-sized pictures decoded at once would add them all to the process's peak. Decodes
// start in turn, textures already asked for first; one that goes up in slices only while it
// fits beside what is held (or when nothing is, so that a picture bigger than the allowance
// still goes), and the rest wait behind it. Pictures for a page wait only for a worker.
void TextureCache::startQueuedDecodes(bool all) {
    size_t held = all ? 0 : decodeBytesHeld();
    size_t running = all ? 0 : decodesRunning();
    const size_t workers = size_t(std::max(1, decodeWorkers()));
    auto mayStart = [&](DecodeJob& job) {
        if (all) return true;
        if (running >= workers) return false;
        if (!job.sized) {
            int w = 0, h = 0;
            if (headerSize(job.path, w, h)) {
                job.headerWidth = w;
                job.headerHeight = h;
                job.expectedBytes = bytesOf(w, h);
                job.sliced =
                    !(job.packable && std::max(w, h) <= job.maxSmallSide && double(w) * double(h) <= job.maxSmallArea);
            }
            job.sized = true;
        }
        if (job.sliced && held > 0 && held + job.expectedBytes > kDecodedBytesAhead) return false;
        if (job.sliced) held += job.expectedBytes;
        ++running;
        return true;
    };
    while (!waitingLoads_.empty()) {
        if (!mayStart(*waitingLoads_.front())) return;
        submit(waitingLoads_.front());
        waitingLoads_.erase(waitingLoads_.begin());
    }
    while (!queued_.empty()) {
        auto it = prepared_.find(queued_.front());
        if (it == prepared_.end() || !it->second.job) {
            queued_.erase(queued_.begin());
            continue;
        }
        if (!mayStart(*it->second.job)) return;
        inFlight_.push_back(std::move(queued_.front()));
        queued_.erase(queued_.begin());
        submit(it->second.job);
    }
}

void TextureCache::submit(const std::shared_ptr<DecodeJob>& job) {
    job->submitted = true;
    loader().submit(job);
}

// Until the job is done: one that waits its turn is taken out of its queue and run here.
void TextureCache::completeDecode(const std::shared_ptr<DecodeJob>& job) {
    if (job->submitted) {
        loader().wait(job);
        return;
    }
    if (auto w = std::find(waitingLoads_.begin(), waitingLoads_.end(), job); w != waitingLoads_.end())
        waitingLoads_.erase(w);
    job->submitted = true;
    runDecodeJob(*job);
}

size_t TextureCache::gpuBytes() const {
    size_t n = 0;
    for (const auto& p : pages_) n += bytesOf(p->width(), p->height());
    for (const Texture* t : live_) n += t->packed_ ? 0 : t->gpuBytes_;
    return renderer() ? n : 0;
}

void TextureCache::textureDied(Texture* t) {
    // One that outlived an earlier cache: its ids may name this cache's textures now.
    auto it = std::find(live_.begin(), live_.end(), t);
    if (it == live_.end()) return;
    live_.erase(it);
    if (t->loading_) dropLoadsOf(t);
    Renderer* r = renderer();
    if (!t->packed_) {
        if (r && t->id_) r->destroyTexture(t->id_);
        return;
    }
    // Space left by a dead picture is not reused; an empty page goes altogether.
    Page* p = pageOf(t);
    if (!p || --p->pictures > 0) return;
    if (r) r->destroyTexture(p->id);
    pages_.erase(std::find_if(pages_.begin(), pages_.end(), [p](const auto& q) { return q.get() == p; }));
}

Texture* TextureCache::newTexture(std::string name, std::string path, int w, int h) {
    auto* t = new Texture();
    t->width_ = w;
    t->height_ = h;
    t->name_ = std::move(name);
    t->path_ = std::move(path);
    live_.push_back(t);
    t->cache_ = this;
    makeRoomForPrepared();
    return t;
}

// Enters a texture made from what was asked for ahead under its name, through the entry
// made then.
void TextureCache::enterPrepared(Prepared& p, Texture* t) {
    if (!p.entry) {
        byName_[t->name_] = t;
        return;
    }
    p.entry.mapped() = t;
    auto entered = byName_.insert(std::move(p.entry));
    if (!entered.inserted) entered.position->second = t;
}

// Each picture asked for ahead becomes one texture, one entry of the cache, at most one load
// and one kept reference, and takes at most one stretch of a page's line: room for them all
// is made when it is asked for ahead and kept as other textures come, never taken when it is
// requested.
void TextureCache::makeRoomForPrepared() {
    const size_t n = prepared_.size();
    // One more entry: the texture being made, entered after this.
    if (float(byName_.size() + n + 1) > float(byName_.bucket_count()) * byName_.max_load_factor())
        byName_.reserve(2 * (byName_.size() + n + 1));
    makeRoom(live_, live_.size() + n);
    makeRoom(kept_, kept_.size() + n);
    makeRoom(loads_, loads_.size() + n);
    makeRoom(waitingLoads_, waitingLoads_.size() + n);
    for (const auto& page : pages_) page->sky.makeRoom(n);
}

// Finds the picture's place on a page (opening one when none has room), in the order
// pictures are asked for, so every run lays its pages out the same way.
bool TextureCache::place(Texture* t) {
    const int w = t->width_ + 2 * kPagePad, h = t->height_ + 2 * kPagePad;
    const int pw = pageWidth(), ph = pageHeight();
    if (w > pw || h > ph) return false;
    Page* page = nullptr;
    int x = 0, y = 0;
    for (const auto& p : pages_) {
        if (p->width() == pw && p->height() == ph && p->sky.place(w, h, x, y)) {
            page = p.get();
            break;
        }
    }
    if (!page) {
        auto fresh = std::make_unique<Page>(nextId_++, pw, ph);
        if (!fresh->sky.place(w, h, x, y)) return false;
        page = fresh.get();
        pages_.push_back(std::move(fresh));
        if (Renderer* r = renderer()) r->allocateTexture(page->id, pw, ph);
    }
    page->sky.makeRoom(prepared_.size());
    ++page->pictures;
    t->id_ = page->id;
    t->packed_ = true;
    t->pageX_ = x;
    t->pageY_ = y;
    const float invW = 1.0f / float(pw), invH = 1.0f / float(ph);
    t->uv_ =
        Rect(float(x + kPagePad) * invW, float(y + kPagePad) * invH, float(t->width_) * invW, float(t->height_) * invH);
    return true;
}

// Uploads a texture's whole picture: premultiplied, and a few pixels for one of a single colour.
void TextureCache::upload(Texture* t, const Image& image, bool premultiplied) {
    if (!renderer()) return;
    if (premultiplied) {
        uploadWhole(t, image);
        return;
    }
    Image copy = image;
    premultiplyInPlace(copy);
    uploadWhole(t, copy);
}

Texture* TextureCache::make(const std::string& name, const std::string& path, Image image, bool keepPixels,
                            bool premultiplied) {
    Texture* t = newTexture(name, path, image.width, image.height);
    t->id_ = nextId_++;
    if (keepPixels) {
        t->image_ = std::make_unique<Image>(image);
        t->pixelsPremultiplied_ = premultiplied;
    }
    if (!renderer()) return t;
    if (!premultiplied) premultiplyInPlace(image);
    if (!keepPixels && isUniform(image)) {
        // Kept, small as it is, to be uploaded again after a lost context.
        t->uniform_ = true;
        t->image_ = std::make_unique<Image>(uniformPicture(image));
        t->pixelsPremultiplied_ = true;
        uploadWhole(t, *t->image_);
    } else {
        uploadWhole(t, image);
    }
    return t;
}

void TextureCache::addLoad(Texture* t, std::shared_ptr<DecodeJob> job) {
    t->loading_ = true;
    markPending(t->id_, +1);
    loads_.push_back({t, std::move(job), 0});
}

void TextureCache::dropLoadsOf(const Texture* t) {
    for (size_t i = 0; i < loads_.size();) {
        if (loads_[i].texture == t) {
            if (auto w = std::find(waitingLoads_.begin(), waitingLoads_.end(), loads_[i].job); w != waitingLoads_.end())
                waitingLoads_.erase(w);
            markPending(loads_[i].texture->id_, -1);
            loads_.erase(loads_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// Uploads what `budget` allows of a load whose pixels are decoded; true once it is complete.
bool TextureCache::advanceLoad(Load& l, size_t& budget) {
    Texture* t = l.texture;
    DecodeJob& job = *l.job;
    Renderer* r = renderer();
    if (!job.error.empty() || job.width != t->width_ || job.height != t->height_) {
        // The header promised a picture the data does not hold: it stays empty.
        logReadOrDecodeFailure(t->name_,
                               job.error.empty() ? "the picture is not the size its header gives" : job.error);
        return true;
    }
    if (!r) return true;
    if (t->packed_) {
        const Image& px = job.pixels;
        // A frame that has used some of its share already leaves it to one with room.
        if (budget < px.rgba.size() && budget < kUploadBytesPerFrame) return false;
        r->uploadTextureRegion(t->id_, t->pageX_, t->pageY_, px.width, px.height, px.rgba.data());
        budget -= std::min(budget, px.rgba.size());
        return true;
    }
    if (job.uniform) {
        // Kept, small as it is, to be uploaded again after a lost context.
        t->uniform_ = true;
        t->image_ = std::make_unique<Image>(std::move(job.pixels));
        t->pixelsPremultiplied_ = true;
        uploadWhole(t, *t->image_);
        return true;
    }
    const size_t row = bytesOf(t->width_, 1);
    if (l.rowsDone == 0 && budget >= job.pixels.rgba.size()) {
        // All at once: one pass over the GPU's memory rather than making it empty first.
        uploadWhole(t, job.pixels);
        budget -= job.pixels.rgba.size();
        l.rowsDone = t->height_;
        return true;
    }
    if (!l.allocated) {
        // Making the GPU's storage costs about what filling it does (the driver clears it):
        // it takes a frame's whole share, in a frame that has uploaded nothing else.
        if (budget < kUploadBytesPerFrame) return false;
        allocate(t);
        l.allocated = true;
        budget = 0;
        return false;
    }
    // Storage made off the drawing thread: its slices wait rather than wait for it.
    if (l.rowsDone == 0 && !r->textureReady(t->id_)) return false;
    const int rows = std::max(1, int(budget / row));
    const int n = std::min(rows, t->height_ - l.rowsDone);
    r->uploadTextureRegion(t->id_, 0, l.rowsDone, t->width_, n, job.pixels.rgba.data() + size_t(l.rowsDone) * row);
    l.rowsDone += n;
    budget -= std::min(budget, size_t(n) * row);
    return l.rowsDone >= t->height_;
}

// Decodes a texture's own file again, padded for its page if it is on one.
std::shared_ptr<DecodeJob> TextureCache::decodeJobFor(const Texture* t) {
    auto job = std::make_shared<DecodeJob>();
    job->path = t->path_;
    job->packable = t->packed_;
    job->maxSmallSide = t->packed_ ? std::max(t->width_, t->height_) : 0;
    job->maxSmallArea = t->packed_ ? double(t->width_) * double(t->height_) : 0;
    job->expectedBytes = bytesOf(t->width_, t->height_);
    job->sliced = !t->packed_;
    job->sized = true;
    return job;
}

bool TextureCache::finishLoad(size_t index) {
    Load l = std::move(loads_[index]);
    loads_.erase(loads_.begin() + std::ptrdiff_t(index));
    Texture* t = l.texture;
    const bool decoded = l.job && l.job->done.load(std::memory_order_acquire);
    if (!l.job) {
        // Decoded now, as it is drawn for the first time.
        l.job = decodeJobFor(t);
        runDecodeJob(*l.job);
    } else {
        completeDecode(l.job);
    }
    size_t unlimited = ~size_t(0);
    while (!advanceLoad(l, unlimited)) {}
    t->loading_ = false;
    markPending(t->id_, -1);
    return decoded;
}

// Whether `q` samples the picture `t` holds on its page: the page's other pictures may
// still be on their way while it is drawn.
bool TextureCache::drawsFrom(const RenderQuad& q, const Texture* t) const {
    if (!t->packed_) return true;
    float u0 = q.v[0].u, u1 = u0, v0 = q.v[0].v, v1 = v0;
    for (const RenderVertex& v : q.v) {
        u0 = std::min(u0, v.u), u1 = std::max(u1, v.u);
        v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
    }
    // The padded rectangle: filtering at the picture's edge reads its ring of edge pixels.
    const float pw = float(pageWidth()), ph = float(pageHeight());
    const float x0 = float(t->pageX_) / pw, x1 = float(t->pageX_ + t->width_ + 2 * kPagePad) / pw;
    const float y0 = float(t->pageY_) / ph, y1 = float(t->pageY_ + t->height_ + 2 * kPagePad) / ph;
    return u1 > x0 && u0 < x1 && v1 > y0 && v0 < y1;
}

void TextureCache::finishLoading() {
    startQueuedDecodes(true);
    convertFinishedPreparations();
    for (const std::string& name : inFlight_) {
        auto it = prepared_.find(name);
        if (it != prepared_.end() && it->second.job) loader().wait(it->second.job);
    }
    convertFinishedPreparations();
    // Pictures waiting for their first draw keep waiting.
    for (size_t i = 0; i < loads_.size();) {
        if (loads_[i].job)
            finishLoad(i);
        else
            ++i;
    }
}

// Decoded pictures asked for ahead become textures of their own, to go up in slices;
// small ones wait for their request, which places them on a page in the order asked.
void TextureCache::convertFinishedPreparations() {
    for (size_t i = 0; i < inFlight_.size();) {
        auto it = prepared_.find(inFlight_[i]);
        if (it == prepared_.end() || !it->second.job) {
            inFlight_.erase(inFlight_.begin() + std::ptrdiff_t(i));
            continue;
        }
        DecodeJob& job = *it->second.job;
        if (!job.done.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        inFlight_.erase(inFlight_.begin() + std::ptrdiff_t(i));
        if (!job.error.empty() || job.small) continue;  // the request reports or places it
        Prepared& p = it->second;
        const Prepare how = p.how;
        Texture* t = newTexture(std::move(p.name), std::move(p.path), job.width, job.height);
        t->id_ = nextId_++;
        if (job.uniform) {
            t->uniform_ = true;
            t->image_ = std::make_unique<Image>(std::move(job.pixels));
            t->pixelsPremultiplied_ = true;
            uploadWhole(t, *t->image_);
        } else {
            addLoad(t, p.job);
        }
        enterPrepared(p, t);  // the cache's reference
        t->retain();          // and the preparation's
        if (how == Prepare::Keep)
            kept_.push_back(t);
        else
            t->keptUntilUsed_ = true;
        prepared_.erase(it);
    }
}

void TextureCache::setAside(std::string_view name) {
    Renderer* r = renderer();
    auto it = byName_.find(name);
    if (!r || it == byName_.end()) return;
    Texture* t = it->second;
    if (t->packed_ || t->uniform_ || t->loading_ || t->image_ || t->path_.empty()) return;
    r->destroyTexture(t->id_);
    t->gpuBytes_ = 0;
    addLoad(t, nullptr);
}

// A texture set aside and waiting for its draw: decoded again in its turn, to go up in slices.
void TextureCache::decodeAgain(Texture* t) {
    for (Load& l : loads_) {
        if (l.texture != t || l.job) continue;
        l.job = decodeJobFor(t);
        waitingLoads_.push_back(l.job);
        startQueuedDecodes(false);
        return;
    }
}

void TextureCache::prepareImage(const std::string& name, Prepare how) {
    if (!renderer() || !lookingAhead() || name.empty()) return;
    if (auto it = byName_.find(name); it != byName_.end()) {
        Texture* t = it->second;
        if (how == Prepare::Keep && std::find(kept_.begin(), kept_.end(), t) == kept_.end()) {
            t->retain();
            kept_.push_back(t);
        }
        if (t->loading_ && !t->packed_ && how != Prepare::WhenDrawn) decodeAgain(t);
        return;
    }
    FileUtils* files = FileUtils::get();
    // Looking ahead asks for nothing still on its way: a group brought only on demand comes
    // once something draws from it.
    if (files->onItsWay(name)) return;
    if (auto it = prepared_.find(name); it != prepared_.end()) {
        Prepared& p = it->second;
        // Asked for to wait for its first draw, and now wanted ahead after all (a screen's
        // picture asked for when the screen is near): decoded in its turn.
        if (p.job || how == Prepare::WhenDrawn) return;
        if (p.pathGeneration != files->generation()) {
            std::string path = files->findPath(name);
            if (path.empty()) return;
            p.path = std::move(path);
            p.pathGeneration = files->generation();
        }
        p.how = how;
        decodeAhead(p);
        return;
    }
    std::string path = files->findPath(name);
    if (path.empty()) return;
    Prepared& p = prepared_[name];
    p.how = how;
    p.path = std::move(path);
    p.name = name;
    p.pathGeneration = files->generation();
    StringMap<Texture*> one;
    one.emplace(name, nullptr);
    p.entry = one.extract(one.begin());
    makeRoomForPrepared();
    if (how != Prepare::WhenDrawn) decodeAhead(p);
}

void TextureCache::decodeAhead(Prepared& p) {
    const float s = Director::get()->getContentScaleFactor();
    p.job = std::make_shared<DecodeJob>();
    p.job->path = p.path;
    p.job->maxSmallSide = int(std::floor(kMaxSidePoints * s + 0.5f));
    p.job->maxSmallArea = double(kMaxAreaPoints * s * s + 0.5f);
    queued_.push_back(p.name);
    startQueuedDecodes(false);
}

// A picture asked for ahead, now requested: a texture at once, its pixels to follow.
Texture* TextureCache::fromPrepared(Prepared& p, bool packable) {
    std::shared_ptr<DecodeJob> job = p.job;
    const Prepare how = p.how;
    const std::string& name = p.name;
    int w = 0, h = 0;
    if (!job || !job->done.load(std::memory_order_acquire)) {
        if (job && job->headerWidth > 0) {
            // Read already, when its decode was let start.
            w = job->headerWidth;
            h = job->headerHeight;
        } else if (!headerSize(p.path, w, h)) {
            // No header to size it by: decode now, as an unprepared picture would be.
            if (!job) return nullptr;
            completeDecode(job);
        }
    }
    if (job && job->done.load(std::memory_order_acquire)) {
        if (!job->error.empty()) {
            logReadOrDecodeFailure(name, job->error);
            return nullptr;
        }
        w = job->width;
        h = job->height;
    }
    if (!job && (w <= 0 || h <= 0)) return nullptr;
    // Decoded when first drawn: pictures asked for that way, and an atlas asked for ahead
    // as a picture, whose job padded it for a page.
    const bool lazy =
        how == Prepare::WhenDrawn || (job && job->done.load(std::memory_order_acquire) && job->small && !packable);
    if (lazy) job = nullptr;

    Texture* t = newTexture(std::move(p.name), std::move(p.path), w, h);
    if (!(packable && isSmall(w, h) && place(t))) {
        t->id_ = nextId_++;
        if (job && job->done.load(std::memory_order_acquire) && job->uniform) {
            t->uniform_ = true;
            t->image_ = std::make_unique<Image>(std::move(job->pixels));
            t->pixelsPremultiplied_ = true;
            uploadWhole(t, *t->image_);
            job = nullptr;
        }
    }
    if (job || lazy) addLoad(t, job);
    if (how != Prepare::UntilUsed) {
        t->retain();
        kept_.push_back(t);
    }
    return t;
}

Texture* TextureCache::addImage(std::string_view view, bool packable) {
    if (auto it = byName_.find(view); it != byName_.end()) {
        Texture* t = it->second;
        if (t->keptUntilUsed_) {
            // The one who asked holds it from here; the cache lets go of its second reference.
            t->keptUntilUsed_ = false;
            t->autorelease();
        }
        return t;
    }
    if (auto p = prepared_.find(view); p != prepared_.end()) {
        Prepared& ahead = p->second;
        // Names may resolve elsewhere since it was asked for ahead.
        if (ahead.pathGeneration != FileUtils::get()->generation()) {
            ahead.path = FileUtils::get()->fullPathFor(ahead.name);
            if (ahead.path.empty()) return nullptr;
        }
        const auto q = std::find(queued_.begin(), queued_.end(), view);
        const bool waiting = q != queued_.end();
        if (waiting) queued_.erase(q);
        auto node = prepared_.extract(p);
        Prepared& prepared = node.mapped();
        const std::shared_ptr<DecodeJob> job = prepared.job;
        Texture* t = fromPrepared(prepared, packable);
        if (t) enterPrepared(prepared, t);  // the cache's reference
        const bool loadsIt = t && std::any_of(loads_.begin(), loads_.end(),
                                              [&](const Load& l) { return l.texture == t && l.job == job; });
        if (waiting && job && !job->submitted && loadsIt) {
            // Asked for before its turn came: its decode goes first, within the allowance; a
            // frame that draws it before then decodes it.
            waitingLoads_.push_back(job);
            startQueuedDecodes(false);
        }
        return t;
    }
    const std::string name(view);
    const std::string path = FileUtils::get()->fullPathFor(name);
    if (path.empty()) return nullptr;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        logOnce("unreadable:" + name, "engine: cannot read picture %s", name.c_str());
        return nullptr;
    }
    decodedWhenAskedFor_.push_back(name);
    DecodeResult r = decodeImage(bytes.data(), bytes.size());
    if (!r.ok()) {
        logOnce("undecodable:" + name, "engine: cannot decode picture %s: %s", name.c_str(), r.error.c_str());
        return nullptr;
    }
    Texture* t = nullptr;
    if (packable && isSmall(r.image.width, r.image.height)) {
        t = newTexture(name, path, r.image.width, r.image.height);
        if (place(t)) {
            if (Renderer* rr = renderer()) {
                premultiplyInPlace(r.image);
                const Image padded = paddedPicture(r.image);
                rr->uploadTextureRegion(t->id_, t->pageX_, t->pageY_, padded.width, padded.height, padded.rgba.data());
            }
        } else {
            t->release();
            t = nullptr;
        }
    }
    if (!t) t = make(name, path, std::move(r.image), false, false);
    byName_[name] = t;  // the cache's reference
    return t;
}

Texture* TextureCache::addImageData(const std::string& key, const Image& image, bool cacheByKey) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    Texture* t = newTexture(key, {}, image.width, image.height);
    t->id_ = nextId_++;
    t->image_ = std::make_unique<Image>(image);
    upload(t, image, false);
    if (cacheByKey) {
        if (auto it = byName_.find(key); it != byName_.end()) it->second->release();
        byName_[key] = t;
    } else {
        t->autorelease();
    }
    return t;
}

void TextureCache::updateImageData(Texture* t, const Image& image) {
    if (!t || !t->image_ || t->packed_ || image.width <= 0 || image.height <= 0) return;
    t->width_ = image.width;
    t->height_ = image.height;
    copyKeepingRoom(*t->image_, image);
    if (!renderer()) return;
    copyKeepingRoom(*scratch_, image);
    premultiplyInPlace(*scratch_);
    uploadWhole(t, *scratch_);
}

Texture* TextureCache::textureForKey(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void TextureCache::removeTexture(Texture* t) {
    if (auto k = std::find(kept_.begin(), kept_.end(), t); k != kept_.end()) {
        kept_.erase(k);
        t->release();
    }
    for (auto* map : {&byName_, &standalone_}) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            if (it->second == t) {
                map->erase(it);
                if (t->keptUntilUsed_) {
                    t->keptUntilUsed_ = false;
                    t->release();
                }
                t->release();
                return;
            }
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto* map : {&standalone_, &byName_}) {
        for (auto it = map->begin(); it != map->end();) {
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

// A texture only the cache holds goes at the second scan in a row that finds it so.
// Packed pictures stay: their page space is never reused, so dropping one frees nothing
// and asking for it again would take new space.
void TextureCache::collectUnused() {
    for (auto* map : {&standalone_, &byName_}) {
        for (auto it = map->begin(); it != map->end();) {
            Texture* t = it->second;
            if (t->packed_ || t->refCount() > 1) {
                t->unusedScans_ = 0;
                ++it;
            } else if (++t->unusedScans_ < 2) {
                ++it;
            } else {
                it = map->erase(it);
                t->release();
            }
        }
    }
}

void TextureCache::beforeDraw(const RenderList& list) {
    if (!renderer()) return;
    // Without decoding workers, one picture asked for ahead is decoded per frame.
    if (loader_ && loader_->workerless()) loader_->runQueued();
    convertFinishedPreparations();
    // Whatever this frame draws goes up whole, now: of a page, only the pictures drawn
    // from it, as a screen's buttons share pages with their pressed looks.
    if (!loads_.empty()) {
        for (const RenderQuad& q : list.quads()) {
            if (q.texture >= pendingById_.size() || pendingById_[q.texture] == 0) continue;
            for (size_t i = 0; i < loads_.size();) {
                Texture* t = loads_[i].texture;
                if (t->id_ != q.texture || !drawsFrom(q, t)) {
                    ++i;
                    continue;
                }
                if (!finishLoad(i)) decodedWhenDrawn_.push_back(t->name_);
            }
        }
    }
    // The rest a slice at a time, in the order asked for.
    size_t budget = kUploadBytesPerFrame;
    for (size_t i = 0; i < loads_.size() && budget > 0;) {
        Load& l = loads_[i];
        if (!l.job || !l.job->done.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        if (advanceLoad(l, budget)) {
            Texture* t = l.texture;
            loads_.erase(loads_.begin() + std::ptrdiff_t(i));
            t->loading_ = false;
            markPending(t->id_, -1);
        } else {
            ++i;
        }
    }
    startQueuedDecodes(false);
    if (++framesSinceScan_ >= kUnusedScanFrames) {
        framesSinceScan_ = 0;
        collectUnused();
    }
}

Texture* TextureCache::standaloneFor(Texture* t) {
    if (!pageOf(t)) return t;
    if (auto it = standalone_.find(t->name_); it != standalone_.end()) return it->second;
    // The page's pixels live on the GPU only: the picture is read from its file again.
    Image img;
    std::vector<uint8_t> bytes;
    if (!t->path_.empty() && readWholeFile(t->path_, bytes)) {
        DecodeResult d = decodeImage(bytes.data(), bytes.size());
        if (d.ok() && d.image.width == t->width_ && d.image.height == t->height_) img = std::move(d.image);
    }
    if (img.rgba.empty()) {
        logOnce("standalone:" + t->name_, "engine: cannot read picture %s again", t->name_.c_str());
        img.width = t->width_;
        img.height = t->height_;
        img.rgba.assign(bytesOf(img.width, img.height), 0);
    }
    premultiplyInPlace(img);
    Texture* s = newTexture(t->name_, t->path_, img.width, img.height);
    s->id_ = nextId_++;
    s->pixelsPremultiplied_ = true;
    s->image_ = std::make_unique<Image>(std::move(img));
    upload(s, *s->image_, true);
    standalone_[t->name_] = s;  // the cache's reference
    return s;
}

void TextureCache::reloadAllTextures() {
    Renderer* r = renderer();
    if (!r) return;
    finishLoading();
    for (const auto& p : pages_) r->allocateTexture(p->id, p->width(), p->height());
    for (Texture* t : live_) {
        if (t->loading_) continue;  // drawn for the first time later
        if (t->image_) {
            upload(t, *t->image_, t->pixelsPremultiplied_);
            continue;
        }
        std::vector<uint8_t> bytes;
        if (t->path_.empty() || !readWholeFile(t->path_, bytes)) continue;
        DecodeResult d = decodeImage(bytes.data(), bytes.size());
        if (!d.ok() || d.image.width != t->width_ || d.image.height != t->height_) continue;
        premultiplyInPlace(d.image);
        if (t->packed_) {
            const Image padded = paddedPicture(d.image);
            r->uploadTextureRegion(t->id_, t->pageX_, t->pageY_, padded.width, padded.height, padded.rgba.data());
        } else {
            uploadWhole(t, d.image);
        }
    }
}

}  // namespace eng
