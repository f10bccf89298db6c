#pragma once
// Draws the engine's render list with OpenGL ES 2.0: one dynamic vertex buffer refilled
// (orphaned) every frame, a static quad index buffer and one draw call per batch, where
// batches of one texture and state merge when nothing drawn between them overlaps.
// Textures and vertex colours arrive premultiplied, so the default blend is ONE,
// ONE_MINUS_SRC_ALPHA, and additive quads are drawn with it at a vertex alpha of zero.
// The renderer needs a current context from contextCreated() until contextLost(); it
// allocates nothing on the heap in a steady frame. Given a second context that shares its
// objects, it makes big textures' storage on a thread of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "df_gles2/gl.h"
#include "df_gles2/storage_worker.h"
#include "eng/backend/renderer.h"
#include "eng/geometry.h"
#include "eng/image.h"
#include "eng/render_list.h"

namespace df::gles2 {

struct DrawStats {
    size_t drawCalls = 0;
    size_t quads = 0;
    size_t textureSwitches = 0;  // binds of a different texture within the frame
};

class Gles2Renderer : public eng::Renderer {
public:
    // Indices are 16-bit: a larger frame is drawn in several uploads.
    static constexpr uint32_t kQuadsPerUpload = 16384;

    explicit Gles2Renderer(const Gl& gl);
    ~Gles2Renderer() override;

    // A fresh context is current: build the program, buffers and the white texture that
    // untextured quads use. False with `error` set if the driver refuses.
    bool contextCreated(std::string* error = nullptr);
    // The context is gone with every object in it: forget all names, delete nothing. The
    // storage thread ends first, and with it the use of the shared context.
    void contextLost();
    // Deletes what the renderer made while its context is still current.
    void releaseContextObjects();
    bool hasContext() const { return program_ != 0; }
    // Storage of allocateTexture is made in `shared` (a context sharing this one's objects)
    // on a thread of its own, from now until contextLost(); null: on the calling thread.
    // The context must outlive that use.
    void setSharedContext(SharedContext* shared);
    bool makesStorageElsewhere() const { return worker_ != nullptr; }
    // The host is done with GL for this frame (after its swap): one texture's storage may be
    // made until the renderer's next call. Storage asked for by then is made here.
    void frameDone();

    void uploadTexture(uint32_t id, const eng::Image& image) override;
    void allocateTexture(uint32_t id, int width, int height) override;
    bool textureReady(uint32_t id) override;
    void uploadTextureRegion(uint32_t id, int x, int y, int width, int height, const uint8_t* rows) override;
    void destroyTexture(uint32_t id) override;
    // Into the window's frame buffer, or the offscreen target; the host swaps or presents.
    void drawFrame(const eng::RenderList& list, eng::Size winSizePoints, eng::Size framePixels) override;

    // Draw into a texture of the frame size instead of the window, for a window of a
    // different size or a hidden one; present() then stretches it over the window.
    void setOffscreen(bool offscreen) { offscreen_ = offscreen; }
    bool offscreen() const { return offscreen_; }
    void present(int drawableWidth, int drawableHeight);
    // The frame last drawn, top row first, opaque.
    bool readPixels(eng::Image& out);

    const DrawStats& stats() const { return stats_; }
    bool hasTexture(uint32_t id) const { return id < names_.size() && names_[id] != 0; }
    GLuint textureName(uint32_t id) const { return id < names_.size() ? names_[id] : 0; }
    size_t textureCount() const;

private:
    // Waits for the storage of `id` if it is on its way; `replaced`: its storage is about to
    // be made again, so a request not started yet is dropped instead.
    void settleStorage(uint32_t id, bool replaced = false);
    void stopWorker();
    // Before any GL call: the worker's storage in progress is finished first.
    void holdWorker() {
        if (workerAllowed_) {
            worker_->hold();
            workerAllowed_ = false;
        }
    }
    void bindTarget(int w, int h);
    void bindForUpload(uint32_t id);
    bool ensureTarget(int w, int h);
    void bindTexture(GLuint name);
    void setBlend(eng::BlendFunc b);
    void setClip(int16_t clip, const eng::RenderList& list, float scale);
    void uploadVertices(const eng::RenderVertex* v, uint32_t quads);
    void buildGroups(const eng::RenderList& list);

    static constexpr uint32_t kEnd = ~0u;
    // Overlap tests one quad may spend looking for an earlier group, so big particle
    // frames stay linear.
    static constexpr int kMergeTests = 256;
    struct Group {
        uint32_t texture;
        eng::BlendFunc blend;
        int16_t clip;
        uint32_t head, tail, count;  // quads chained through next_
        uint32_t first;              // first quad in the staging buffer
        eng::Rect bounds;
    };
    std::vector<Group> groups_;
    std::vector<uint32_t> next_;
    std::vector<eng::Rect> bounds_;

    const Gl& gl_;
    GLuint program_ = 0;
    GLint projLoc_ = -1;
    GLuint vbo_ = 0, ibo_ = 0, white_ = 0;
    GLuint fbo_ = 0, fboTex_ = 0;
    int fboW_ = 0, fboH_ = 0;
    int targetW_ = 0, targetH_ = 0;

    std::vector<GLuint> names_;     // by engine texture id
    std::vector<eng::Size> sizes_;  // by engine texture id, for region uploads
    std::vector<eng::RenderVertex> staging_;

    std::unique_ptr<StorageWorker> worker_;
    std::vector<uint32_t> storagePending_;  // ids whose storage the worker was asked for
    bool workerAllowed_ = false;            // between frameDone() and the next GL call

    bool offscreen_ = false;

    // State within one frame, to skip redundant calls.
    GLuint boundTex_ = 0;
    eng::BlendFunc blend_;
    bool blendKnown_ = false;
    int scissorClip_ = -2;

    DrawStats stats_;
};

}  // namespace df::gles2
