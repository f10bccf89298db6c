#pragma once
// Makes textures' storage on a thread of its own, in a second context that shares objects
// with the renderer's: llvmpipe clears new storage, about a millisecond per MiB, which a
// frame on the drawing thread cannot afford for a screen-sized picture.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "df_gles2/gl.h"

namespace df::gles2 {

// The second context, made by the window beside the renderer's and sharing its objects.
class SharedContext {
public:
    virtual ~SharedContext() = default;
    // On the worker's thread: makes the context current there; false if it cannot be.
    virtual bool makeCurrent() = 0;
    // On the worker's thread, before it ends.
    virtual void release() = 0;
    // Its entry points, for while it is current.
    virtual const Gl& gl() const = 0;
};

class StorageWorker {
public:
    // Starts the thread, which makes `context` current for its whole life.
    explicit StorageWorker(SharedContext& context);
    // Finishes the storage being made, drops what waits, releases the context and ends.
    ~StorageWorker();
    StorageWorker(const StorageWorker&) = delete;
    StorageWorker& operator=(const StorageWorker&) = delete;

    // Storage of width x height RGBA for the texture `name`, made on the drawing thread and
    // not used there until done() says so.
    void make(GLuint name, int width, int height);
    // Deletes the texture `name` (which the drawing thread no longer uses) on the thread:
    // freeing a screen-sized picture's storage costs about what making it does. False when
    // the thread cannot, and the caller deletes it.
    bool release(GLuint name);
    // Deletions not done yet, handed back to the drawing thread (before the worker goes).
    std::vector<GLuint> takeReleases();
    // Something waits for the thread.
    bool busy();
    // Takes back a request the thread has not started; false if it has (or never had it).
    bool cancel(GLuint name);
    // The storage of `name` is made (or the request was never made, or taken back): the
    // drawing thread may use the texture and forget the request.
    bool done(GLuint name);
    // The drawing thread is done with GL until hold(): the worker may make one texture's
    // storage meanwhile. llvmpipe makes storage under a lock that every draw and upload of
    // every context sharing it takes, so the two threads must not overlap.
    void allow();
    // Waits for storage in progress; nothing more starts until allow().
    void hold();
    // False once the thread could not make its context current: every request is then done
    // at once, with no storage, and the renderer makes storage itself.
    bool usable();

private:
    struct Job {
        GLuint name;
        int width, height;
        bool release = false;  // delete the texture instead of making storage
    };
    void run();

    SharedContext& context_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Job> queue_;
    GLuint running_ = 0;  // the name whose storage is being made, 0 when none
    bool stop_ = false;
    bool allowed_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace df::gles2
