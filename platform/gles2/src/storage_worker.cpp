/*
 * Allocates and deletes textures on its own thread, in a context shared with the drawing one.
 * Callers queue jobs by texture name and run() takes one for each allow(). The mutex guards the
 * queue and flags; running_ is the name being worked on, 0 when idle. If the context cannot be
 * made current, the worker fails for good and deletions fall back to the caller.
 */
#include "df_gles2/storage_worker.h"

#include <algorithm>

namespace df::gles2 {

// The thread may run before the constructor returns, so the members run() uses must be initialised
// before thread_.
StorageWorker::StorageWorker(SharedContext& context) : context_(context), thread_([this] { run(); }) {}

// A job in progress is finished, but queued ones are dropped, deletions included; call
// takeReleases() first to keep those names.
StorageWorker::~StorageWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void StorageWorker::make(GLuint name, int width, int height) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        queue_.push_back({name, width, height});
    }
    wake_.notify_one();
}

bool StorageWorker::release(GLuint name) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return false;
        queue_.push_back({name, 0, 0, true});
    }
    wake_.notify_one();
    return true;
}

std::vector<GLuint> StorageWorker::takeReleases() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<GLuint> names;
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->release) {
            names.push_back(it->name);
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    return names;
}

// Counts waiting jobs only: it can be false while the last one is still running.
bool StorageWorker::busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty();
}

// False once the job has started, since run() takes it off the queue first.
bool StorageWorker::cancel(GLuint name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(), [name](const Job& j) { return j.name == name && !j.release; });
    if (it == queue_.end()) return false;
    queue_.erase(it);
    return true;
}

// Also true for a name never requested, cancelled or dropped on failure, so it does not prove
// there is storage.
bool StorageWorker::done(GLuint name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ != name &&
           std::none_of(queue_.begin(), queue_.end(), [name](const Job& j) { return j.name == name && !j.release; });
}

// Permits do not add up: two calls before the worker wakes let one job run. With an empty queue
// the permit waits for the next job.
void StorageWorker::allow() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        allowed_ = true;
    }
    wake_.notify_one();
}

void StorageWorker::hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    allowed_ = false;
    finished_.wait(lock, [&] { return running_ == 0; });
}

bool StorageWorker::usable() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}

void StorageWorker::run() {
    const bool current = context_.makeCurrent();
    const Gl& gl = context_.gl();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!current) {
        failed_ = true;
        // Deletions wait for takeReleases(); storage requests are done, with no storage.
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](const Job& j) { return !j.release; }),
                     queue_.end());
        finished_.notify_all();
        return;
    }
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (allowed_ && !queue_.empty()); });
        if (stop_) break;
        const Job job = queue_.front();
        queue_.pop_front();
        running_ = job.name;
        allowed_ = false;  // one texture a frame
        // GL work runs unlocked so callers can go on queueing; running_, set under the lock, lets
        // hold() and done() still see the job.
        lock.unlock();
        if (job.release) {
            gl.DeleteTextures(1, &job.name);
            gl.Finish();
            lock.lock();
            running_ = 0;
            finished_.notify_all();
            continue;
        }
        gl.BindTexture(GL_TEXTURE_2D, job.name);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Only level 0 is allocated, with undefined contents, so the minifying filter above must
        // be one without mipmaps.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, job.width, job.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        // The drawing context sees the storage once this context has finished making it.
        gl.Finish();
        lock.lock();
        running_ = 0;
        finished_.notify_all();
    }
    lock.unlock();
    context_.release();
}

}  // namespace df::gles2
