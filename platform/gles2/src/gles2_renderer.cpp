/*
 * Draws lists of textured quads with one GLES2 program in as few draw calls as their overlaps
 * allow, and maps texture ids to GL names and sizes. A frame goes from drawFrame through
 * buildGroups, which links quads into groups, to a vertex copy in group order and batched draws.
 * Big textures can get their storage on a StorageWorker's thread, which runs between frameDone and
 * the next holdWorker, so GL work here holds the worker first. Bound texture, blend and clip are
 * cached, and code that changes them directly must keep the caches right. contextCreated has to
 * succeed before uploads or drawing do anything.
 */
#include "df_gles2/gles2_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "df_gles2/quad_program.h"
#include "eng/log.h"

namespace df::gles2 {

namespace {

// uploadVertices hard-codes the offsets 0, 8 and 16: two floats of position, two of texture
// coordinate and four colour bytes, so 8 + 8 + 4 = 20.
static_assert(sizeof(eng::RenderVertex) == 20, "the vertex layout below assumes packed RenderVertex");

constexpr GLuint kPos = kQuadPosition, kUv = kQuadTexCoord, kColor = kQuadColor;

// With premultiplied colours ONE, ONE is the default blend with a source alpha of zero, so
// additive quads (most particles) share draw calls with the quads around them.
constexpr eng::BlendFunc kAdditive{eng::kBlendOne, eng::kBlendOne};
// This is half of the change: drawFrame also zeroes the vertex alpha of these quads. Without that
// they would cover what is behind them instead of adding to it.
eng::BlendFunc drawnBlend(eng::BlendFunc b) { return b == kAdditive ? eng::BlendFunc{} : b; }

// Textures at least this big are deleted on the storage thread.
constexpr float kReleaseElsewhereBytes = float(1u << 20);

// Needed for each new texture: GL's default minifying filter reads mipmaps, which are not made
// here, and GLES2 allows sides that are not powers of two only with clamping. A texture left at
// the defaults would sample as black.
void setTextureParams(const Gl& gl) {
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Texture rectangles larger than the picture stretch its edge pixels.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

Gles2Renderer::Gles2Renderer(const Gl& gl) : gl_(gl) {
    names_.reserve(1024);
    sizes_.reserve(1024);
    // Room for 4096 quads of four vertices. These are starting capacities, not limits; the vectors
    // grow when a list needs more.
    staging_.reserve(4096 * 4);
    next_.reserve(4096);
    bounds_.reserve(4096);
    groups_.reserve(512);
}

// Live textures, buffers and the program are not deleted here; releaseContextObjects does that.
// With a worker still running, stopWorker makes GL calls, so the context must be current.
Gles2Renderer::~Gles2Renderer() { stopWorker(); }

// Null just ends the current worker. A worker starts only once the program exists, so call this
// after contextCreated, and again after a lost context, which drops the worker. The worker keeps a
// reference, so `shared` must outlive it.
void Gles2Renderer::setSharedContext(SharedContext* shared) {
    stopWorker();
    if (shared && program_) worker_ = std::make_unique<StorageWorker>(*shared);
}

// Storage still on its way is made here, and the thread ends.
void Gles2Renderer::stopWorker() {
    if (!worker_) return;
    while (!storagePending_.empty()) settleStorage(storagePending_.back());
    holdWorker();
    // The worker's destructor drops what still waits, so deletions not done are taken back first;
    // otherwise those textures would stay allocated.
    for (GLuint n : worker_->takeReleases()) gl_.DeleteTextures(1, &n);
    worker_.reset();
}

// Call after the frame's last GL call on the drawing thread. With nothing pending and nothing
// queued the worker is not let in at all.
void Gles2Renderer::frameDone() {
    if (!worker_ || (storagePending_.empty() && !worker_->busy())) return;
    worker_->allow();
    workerAllowed_ = true;
}

// True means only that no storage is awaited: an id that was never allocated also gives true.
bool Gles2Renderer::textureReady(uint32_t id) {
    if (storagePending_.empty()) return true;
    auto it = std::find(storagePending_.begin(), storagePending_.end(), id);
    if (it == storagePending_.end()) return true;
    if (!worker_->done(names_[id])) return false;
    // Drops the pending entry. done() is also true when the thread could not use its context, and
    // then this call makes the storage here.
    settleStorage(id);
    return true;
}

// Ends the wait for one texture's storage. If the worker finished it, cancel gives false and
// usable true, and nothing is left to do. If cancel takes the request back, or the worker is
// unusable, the storage is made here. `replaced` skips that, for callers about to give the texture
// new storage. An id that is not pending is left alone.
void Gles2Renderer::settleStorage(uint32_t id, bool replaced) {
    if (storagePending_.empty()) return;
    auto it = std::find(storagePending_.begin(), storagePending_.end(), id);
    if (it == storagePending_.end()) return;
    storagePending_.erase(it);
    holdWorker();
    // Not started by now (or the thread could not make its context current): made here.
    const bool made = !worker_->cancel(names_[id]) && worker_->usable();
    if (made || replaced) return;
    bindForUpload(id);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int(sizes_[id].width), int(sizes_[id].height), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
}

// Starts by forgetting old names without deleting them, so it serves both a first context and one
// made after a loss. On failure program_ stays 0, which turns uploads and drawing into no-ops.
bool Gles2Renderer::contextCreated(std::string* error) {
    contextLost();
    const GLuint p = buildQuadProgram(gl_, error);
    if (!p) return false;
    program_ = p;
    projLoc_ = gl_.GetUniformLocation(p, "u_proj");

    // Written once and used by every draw. Indices count from the start of the current upload, so
    // an upload may not exceed kQuadsPerUpload quads, and 16-bit indices cap that at 65536 / 4 =
    // 16384.
    const std::vector<GLushort> idx = quadIndices(kQuadsPerUpload);
    gl_.GenBuffers(1, &ibo_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(GLushort)), idx.data(), GL_STATIC_DRAW);
    gl_.GenBuffers(1, &vbo_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.EnableVertexAttribArray(kPos);
    gl_.EnableVertexAttribArray(kUv);
    gl_.EnableVertexAttribArray(kColor);

    // Quads without a texture sample this one white pixel: white times the vertex colour is the
    // colour, so they need no second program.
    const uint8_t white[4] = {255, 255, 255, 255};
    gl_.GenTextures(1, &white_);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, white_);
    setTextureParams(gl_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.Enable(GL_BLEND);
    return true;
}

void Gles2Renderer::contextLost() {
    // Nothing may be deleted in a lost context: the names go with it.
    if (worker_) {
        holdWorker();
        // Unlike stopWorker, this does not take back waiting deletions, because their textures are
        // gone with the context.
        worker_.reset();
    }
    workerAllowed_ = false;
    storagePending_.clear();
    program_ = 0;
    projLoc_ = -1;
    vbo_ = ibo_ = white_ = 0;
    fbo_ = fboTex_ = 0;
    fboW_ = fboH_ = 0;
    // The table keeps its length. A zero name marks a texture as absent, so each one must be
    // uploaded or allocated again.
    std::fill(names_.begin(), names_.end(), 0u);
}

void Gles2Renderer::releaseContextObjects() {
    if (!program_) return;
    // The worker has to end before the names it may be using are deleted.
    stopWorker();
    for (GLuint& n : names_) {
        if (n) gl_.DeleteTextures(1, &n);
    }
    if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
    if (fboTex_) gl_.DeleteTextures(1, &fboTex_);
    gl_.DeleteTextures(1, &white_);
    gl_.DeleteBuffers(1, &vbo_);
    gl_.DeleteBuffers(1, &ibo_);
    gl_.DeleteProgram(program_);
    contextLost();
}

size_t Gles2Renderer::textureCount() const {
    return size_t(std::count_if(names_.begin(), names_.end(), [](GLuint n) { return n != 0; }));
}

// Ids index the tables directly, so memory follows the largest id used. A texture uploaded again
// keeps its GL name. The bind updates boundTex_ itself and is not counted as a switch.
void Gles2Renderer::bindForUpload(uint32_t id) {
    if (id >= names_.size()) {
        names_.resize(size_t(id) + 1, 0);
        sizes_.resize(size_t(id) + 1);
    }
    if (!names_[id]) gl_.GenTextures(1, &names_[id]);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, names_[id]);
    boundTex_ = names_[id];
    setTextureParams(gl_);
}

void Gles2Renderer::uploadTexture(uint32_t id, const eng::Image& image) {
    // Id 0 means "no texture" in a render list. The exact size check keeps GL from reading past
    // the pixels: a 2 x 2 image must hold 16 bytes.
    if (!program_ || id == 0 || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return;
    holdWorker();
    // Storage still pending for this id is abandoned, not made, since the upload below defines it
    // anew.
    settleStorage(id, true);
    bindForUpload(id);
    sizes_[id] = {float(image.width), float(image.height)};
    // Row 0 of the image is the top, so v = 0 is the top edge as the render list expects.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   image.rgba.data());
}

void Gles2Renderer::allocateTexture(uint32_t id, int width, int height) {
    if (!program_ || id == 0 || width <= 0 || height <= 0) return;
    holdWorker();
    settleStorage(id, true);
    if (worker_ && !worker_->usable()) {
        eng::log("desktop: the storage thread cannot use the shared GL context; storage is made here");
        // Also makes here the storage of other textures still pending, then this request falls
        // through to the direct path below.
        stopWorker();
    }
    if (worker_) {
        if (id >= names_.size()) {
            names_.resize(size_t(id) + 1, 0);
            sizes_.resize(size_t(id) + 1);
        }
        if (!names_[id]) gl_.GenTextures(1, &names_[id]);
        // Recorded before the storage exists: region checks need it, and settleStorage uses it if
        // the storage ends up being made here.
        sizes_[id] = {float(width), float(height)};
        worker_->make(names_[id], width, height);
        storagePending_.push_back(id);
        return;
    }
    bindForUpload(id);
    sizes_[id] = {float(width), float(height)};
    // Null pixels leave the contents undefined until something is uploaded into them.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

void Gles2Renderer::uploadTextureRegion(uint32_t id, int x, int y, int width, int height, const uint8_t* rows) {
    if (!program_ || !hasTexture(id) || !rows || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        float(x + width) > sizes_[id].width || float(y + height) > sizes_[id].height)
        return;
    holdWorker();
    // A partial upload needs existing storage, so pending storage is finished or made now. `rows`
    // must hold width x height x 4 bytes without gaps.
    settleStorage(id);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, names_[id]);
    boundTex_ = names_[id];
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows);
}

void Gles2Renderer::destroyTexture(uint32_t id) {
    if (id >= names_.size() || !names_[id]) return;
    holdWorker();
    // Held, the worker is not using the name: storage not started is never made.
    if (auto it = std::find(storagePending_.begin(), storagePending_.end(), id); it != storagePending_.end()) {
        storagePending_.erase(it);
        // The result does not matter: whether the storage was made or not, the name is deleted
        // below.
        worker_->cancel(names_[id]);
    }
    // A big picture's storage is freed between frames too, where the thread can; still bound
    // here, it would be freed here at the next bind.
    const bool big = sizes_[id].width * sizes_[id].height * 4 >= kReleaseElsewhereBytes;
    // 512 x 512 x 4 is 1048576 bytes, exactly the limit, and counts as big; 511 x 512 is deleted
    // on this thread.
    if (program_ && big && worker_ && boundTex_ == names_[id]) gl_.BindTexture(GL_TEXTURE_2D, 0);
    if (program_ && !(big && worker_ && worker_->release(names_[id]))) gl_.DeleteTextures(1, &names_[id]);
    // GL may give a deleted name to a new texture. A stale cache would then make bindTexture skip
    // a bind that is needed.
    if (boundTex_ == names_[id]) boundTex_ = 0;
    names_[id] = 0;
}

bool Gles2Renderer::ensureTarget(int w, int h) {
    if (!offscreen_) return true;
    // The target is rebuilt only when the frame size changes.
    if (fbo_ && fboW_ == w && fboH_ == h) return true;
    if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
    if (fboTex_) gl_.DeleteTextures(1, &fboTex_);
    gl_.GenTextures(1, &fboTex_);
    gl_.BindTexture(GL_TEXTURE_2D, fboTex_);
    boundTex_ = fboTex_;
    setTextureParams(gl_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.GenFramebuffers(1, &fbo_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboTex_, 0);
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        eng::log("desktop: the offscreen frame buffer is incomplete");
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    fboW_ = w;
    fboH_ = h;
    return true;
}

// The size is kept for readPixels, which reads back the area last drawn.
void Gles2Renderer::bindTarget(int w, int h) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, offscreen_ ? fbo_ : 0);
    gl_.Viewport(0, 0, w, h);
    targetW_ = w;
    targetH_ = h;
}

void Gles2Renderer::bindTexture(GLuint name) {
    if (name == boundTex_) return;
    gl_.BindTexture(GL_TEXTURE_2D, name);
    boundTex_ = name;
    ++stats_.textureSwitches;
}

void Gles2Renderer::setBlend(eng::BlendFunc b) {
    // blendKnown_ is false at the start of a frame and after present, so the next call reaches GL
    // whatever blend_ holds.
    if (blendKnown_ && b == blend_) return;
    gl_.BlendFunc(GLenum(b.src), GLenum(b.dst));
    blend_ = b;
    blendKnown_ = true;
}

void Gles2Renderer::setClip(int16_t clip, const eng::RenderList& list, float scale) {
    if (clip == scissorClip_) return;
    // A negative or out-of-range index means unclipped.
    if (clip < 0 || size_t(clip) >= list.clips().size()) {
        gl_.Disable(GL_SCISSOR_TEST);
        scissorClip_ = -1;
        return;
    }
    // Design points have a bottom-left origin, as GL's window coordinates do.
    const eng::Rect& r = list.clips()[size_t(clip)];
    // Edges are rounded, not widths, so clips that share an edge share a pixel edge. At scale 1.5,
    // points 0 to 3 give pixels 0 to 5, and 3 to 5 give 5 to 8.
    const long x0 = std::lround(r.minX() * scale), x1 = std::lround(r.maxX() * scale);
    const long y0 = std::lround(r.minY() * scale), y1 = std::lround(r.maxY() * scale);
    gl_.Enable(GL_SCISSOR_TEST);
    // GL rejects a negative size and would keep the old scissor; an empty clip becomes size 0 and
    // hides everything.
    gl_.Scissor(GLint(x0), GLint(y0), GLsizei(std::max(0L, x1 - x0)), GLsizei(std::max(0L, y1 - y0)));
    scissorClip_ = clip;
}

void Gles2Renderer::uploadVertices(const eng::RenderVertex* v, uint32_t quads) {
    // A fresh store each upload (orphaning): the driver never waits on the last frame's data.
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(quads) * 4 * sizeof(eng::RenderVertex)), v, GL_STREAM_DRAW);
    // The attribute pointers refer to the buffer bound at this moment, so the caller must have
    // bound vbo_. GL_TRUE on the colour maps bytes 0..255 to 0..1.
    const GLsizei stride = sizeof(eng::RenderVertex);
    gl_.VertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    gl_.VertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8));
    gl_.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(16));
}

void Gles2Renderer::drawFrame(const eng::RenderList& list, eng::Size win, eng::Size frame) {
    stats_ = {};
    if (!program_) return;
    holdWorker();
    // Textures are always drawn whole: storage not made yet is made now.
    if (!storagePending_.empty())
        for (const eng::RenderQuad& q : list.quads())
            if (q.texture != 0) settleStorage(q.texture);
    const int fw = int(std::lround(frame.width)), fh = int(std::lround(frame.height));
    if (fw <= 0 || fh <= 0 || win.width <= 0) return;
    if (!ensureTarget(fw, fh)) return;
    bindTarget(fw, fh);

    // Fixed width: one point is frame width / 480 pixels on both axes.
    const float scale = frame.width / win.width;
    const float wPts = frame.width / scale, hPts = frame.height / scale;

    gl_.UseProgram(program_);
    // A 720 x 1200 frame for a window 480 wide gives scale 1.5 and 480 x 800 points: x = 0 lands
    // on -1 and x = 480 on 2 / 480 * 480 - 1 = 1.
    gl_.Uniform4f(projLoc_, 2.0f / wPts, 2.0f / hPts, -1.0f, -1.0f);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl_.ActiveTexture(GL_TEXTURE0);
    // Must precede the clear, which obeys the scissor and would otherwise leave the rest of the
    // frame untouched.
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.Enable(GL_BLEND);
    scissorClip_ = -1;
    blendKnown_ = false;
    // Matches no texture name in use, so the first bindTexture reaches GL. It also counts as a
    // switch, which is taken off at the end.
    boundTex_ = ~0u;
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);

    const auto& quads = list.quads();
    const uint32_t total = uint32_t(quads.size());
    stats_.quads = total;
    // Returns after the clear, so an empty list still gives a black frame.
    if (total == 0) return;
    buildGroups(list);

    // Vertices in drawing order: group by group.
    staging_.resize(size_t(total) * 4);
    // Counts the quads really copied. buildGroups leaves out quads whose texture is absent, so
    // this can end below total.
    uint32_t written = 0;
    for (Group& g : groups_) {
        g.first = written;
        for (uint32_t i = g.head; i != kEnd; i = next_[i]) {
            eng::RenderVertex* v = &staging_[size_t(written) * 4];
            // The list is const, so the alpha of additive quads is zeroed in this copy.
            std::memcpy(v, quads[i].v, sizeof quads[i].v);
            if (quads[i].blend == kAdditive)
                for (int k = 0; k < 4; ++k) v[k].a = 0;
            ++written;
        }
    }

    // First quad of the current upload, ~0u before any. If kQuadsPerUpload were 100, a group at
    // quads 90 to 119 would draw 10 from the first upload, then upload again from quad 100 and
    // draw 20.
    uint32_t segBase = ~0u;
    for (const Group& g : groups_) {
        GLuint name = white_;
        // Indexing is in range because buildGroups made groups only for textures that have a name.
        if (g.texture != 0) name = names_[g.texture];
        bindTexture(name);
        setBlend(g.blend);
        setClip(g.clip, list, scale);
        uint32_t q = g.first;
        const uint32_t end = g.first + g.count;
        while (q < end) {
            if (segBase == ~0u || q < segBase || q >= segBase + kQuadsPerUpload) {
                segBase = q;
                // Takes in the groups that follow as well, up to the limit, so many small groups
                // share one upload.
                uploadVertices(&staging_[size_t(segBase) * 4], std::min(kQuadsPerUpload, written - segBase));
            }
            const uint32_t n = std::min(end, segBase + kQuadsPerUpload) - q;
            gl_.DrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(q - segBase) * 6 * sizeof(GLushort)));
            ++stats_.drawCalls;
            q += n;
        }
    }
    // The first bind of a frame is not a switch.
    if (stats_.textureSwitches > 0) --stats_.textureSwitches;
}

namespace {

// The box is axis-aligned. For a rotated quad it is larger than the quad, which can prevent a
// merge but never allows a wrong one.
eng::Rect boundsOf(const eng::RenderQuad& q) {
    float x0 = q.v[0].x, x1 = x0, y0 = q.v[0].y, y1 = y0;
    for (const eng::RenderVertex& v : q.v) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return eng::Rect(x0, y0, x1 - x0, y1 - y0);
}

// Shared edges are no overlap: GL's fill rule gives each pixel to one side.
bool overlap(const eng::Rect& a, const eng::Rect& b) {
    // The comparisons are strict: boxes spanning 0..10 and 10..20 do not overlap, since 10 < 10 is
    // false.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The result also covers gaps between the two, so a hit on a group's box is only a hint and
// buildGroups then tests its members.
eng::Rect unite(const eng::Rect& a, const eng::Rect& b) {
    const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return eng::Rect(x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0);
}

}  // namespace

// Painter's order only matters where quads overlap. A quad joins the latest earlier group
// of its texture, blend and clip when it overlaps nothing drawn in between, so tiles that
// alternate between a few pictures still cost one draw call per picture.
void Gles2Renderer::buildGroups(const eng::RenderList& list) {
    const auto& quads = list.quads();
    const uint32_t total = uint32_t(quads.size());
    groups_.clear();
    next_.resize(total);
    bounds_.resize(total);
    for (uint32_t i = 0; i < total; ++i) {
        const eng::RenderQuad& q = quads[i];
        next_[i] = kEnd;
        // A texture that is not on the GPU draws nothing, so its place in the order is moot.
        if (q.texture != 0 && (q.texture >= names_.size() || !names_[q.texture])) continue;
        const eng::Rect r = boundsOf(q);
        bounds_[i] = r;
        const eng::BlendFunc blend = drawnBlend(q.blend);
        Group* home = nullptr;
        // Limits the member tests per quad. When it runs out the quad counts as blocked and starts
        // a new group, which costs a draw call but keeps the picture right.
        int budget = kMergeTests;
        for (size_t g = groups_.size(); g-- > 0 && budget > 0;) {
            Group& G = groups_[g];
            // Tested before overlap: the quad goes after the group's members, so overlapping them
            // is harmless.
            if (G.texture == q.texture && G.blend == blend && G.clip == q.clip) {
                home = &G;
                break;
            }
            // Passing over a group whose whole box is clear costs no budget.
            if (!overlap(G.bounds, r)) continue;
            bool blocked = false;
            for (uint32_t j = G.head; j != kEnd && !blocked; j = next_[j])
                blocked = --budget <= 0 || overlap(bounds_[j], r);
            // The quad must be drawn after this group, so no earlier one can take it. With
            // textures 1, 2, 1, the third quad joins the first unless it overlaps the second; then
            // it makes a third group.
            if (blocked) break;
        }
        if (home) {
            // Appending at the tail keeps list order within the group.
            next_[home->tail] = i;
            home->tail = i;
            ++home->count;
            home->bounds = unite(home->bounds, r);
        } else {
            // The quad is both head and tail of its new group. The 0 is `first`, which drawFrame
            // fills in.
            groups_.push_back({q.texture, blend, q.clip, i, i, 1, 0, r});
        }
    }
}

// Stretches the offscreen frame over a dw x dh window, without keeping its proportions. Does
// nothing when drawing goes straight to the window.
void Gles2Renderer::present(int dw, int dh) {
    if (!offscreen_ || !fbo_ || !program_) return;
    holdWorker();
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.Viewport(0, 0, dw, dh);
    gl_.Disable(GL_SCISSOR_TEST);
    // The frame replaces what the window holds; with blending on, its alpha would let old pixels
    // through.
    gl_.Disable(GL_BLEND);
    gl_.UseProgram(program_);
    // Maps the unit square below to the whole of clip space: 0 to -1 and 1 to 1.
    gl_.Uniform4f(projLoc_, 2.0f, 2.0f, -1.0f, -1.0f);
    // The frame texture's row 0 is the bottom of the frame.
    const eng::RenderVertex v[4] = {{0, 0, 0, 0, 255, 255, 255, 255},
                                    {1, 0, 1, 0, 255, 255, 255, 255},
                                    {0, 1, 0, 1, 255, 255, 255, 255},
                                    {1, 1, 1, 1, 255, 255, 255, 255}};
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    // Overwrites the last frame's vertices in vbo_, which is fine because drawFrame uploads afresh
    // before it draws.
    uploadVertices(v, 1);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, fboTex_);
    boundTex_ = fboTex_;
    gl_.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    gl_.Enable(GL_BLEND);
    blendKnown_ = false;
}

bool Gles2Renderer::readPixels(eng::Image& out) {
    if (!program_ || targetW_ <= 0 || targetH_ <= 0) return false;
    holdWorker();
    gl_.BindFramebuffer(GL_FRAMEBUFFER, offscreen_ ? fbo_ : 0);
    const size_t row = size_t(targetW_) * 4;
    std::vector<uint8_t> raw(row * size_t(targetH_));
    // Clears errors left by earlier calls, so the check below reports only ReadPixels. The bound
    // of 16 stops the loop if errors keep coming.
    for (int i = 0; i < 16 && gl_.GetError() != GL_NO_ERROR; ++i) {}
    gl_.ReadPixels(0, 0, targetW_, targetH_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (gl_.GetError() != GL_NO_ERROR) return false;
    // `out` is written only after a successful read. Of 800 rows, output row 0 comes from raw row
    // 799.
    out.width = targetW_;
    out.height = targetH_;
    out.rgba.resize(raw.size());
    // GL reads bottom row first.
    for (int y = 0; y < targetH_; ++y)
        std::memcpy(&out.rgba[size_t(y) * row], &raw[size_t(targetH_ - 1 - y) * row], row);
    // Blending leaves varying alpha in the frame, so the picture is made opaque.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace df::gles2
