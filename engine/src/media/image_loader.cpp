/*
 * Turns a queued path into finished pixels and shares the jobs out between threads. submit()
 * queues a job, and a worker, wait() or runQueued() takes it off under the mutex, which gives the
 * taker the right to run it; the decoding itself happens with the mutex released. Results are
 * published through `done`, so a reader has to see it true before touching them.
 */
#include "media/image_loader.h"

#include <algorithm>
#include <cstring>

#include "eng/file_utils.h"

namespace eng {

// Not repeatable: a second call would darken translucent pixels again. Adding 127 rounds to
// nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
void premultiplyInPlace(Image& img) {
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const unsigned a = img.rgba[i + 3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) img.rgba[i + k] = static_cast<uint8_t>((img.rgba[i + k] * a + 127) / 255);
    }
}

Image paddedPicture(const Image& src) {
    Image out;
    out.width = src.width + 2 * kPagePad;
    out.height = src.height + 2 * kPagePad;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int y = 0; y < out.height; ++y) {
        // Rows in the border take the nearest source row. With a pad of 2 and 10 source rows,
        // output rows 0 to 2 read row 0 and rows 11 to 13 read row 9. The source needs at least
        // one pixel, or the clamp range is invalid.
        const int sy = std::clamp(y - kPagePad, 0, src.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int sx = std::clamp(x - kPagePad, 0, src.width - 1);
            const uint8_t* p = &src.rgba[(size_t(sy) * size_t(src.width) + size_t(sx)) * 4];
            std::copy(p, p + 4, &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4]);
        }
    }
    return out;
}

bool isUniform(const Image& img) {
    if (img.rgba.size() < 4) return false;
    const uint8_t* p = img.rgba.data();
    for (size_t i = 4; i + 3 < img.rgba.size(); i += 4)
        if (std::memcmp(p, p + i, 4) != 0) return false;
    return true;
}

Image uniformPicture(const Image& img) {
    Image out;
    out.width = out.height = kUniformSide;
    out.rgba.resize(size_t(kUniformSide) * kUniformSide * 4);
    for (size_t i = 0; i < out.rgba.size(); i += 4) std::copy_n(img.rgba.data(), 4, &out.rgba[i]);
    return out;
}

void runDecodeJob(DecodeJob& job) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(job.path, bytes)) {
        job.error = "read";
    } else {
        DecodeResult r = decodeImage(bytes.data(), bytes.size());
        if (!r.ok()) {
            job.error = r.error.empty() ? "undecodable" : r.error;
        } else {
            bytes = {};
            Image& img = r.image;
            job.width = img.width;
            job.height = img.height;
            job.small = job.packable && std::max(img.width, img.height) <= job.maxSmallSide &&
                        double(img.width) * double(img.height) <= job.maxSmallArea;
            // Done before the uniform test: alpha 0 turns a pixel to all zeros, so a fully
            // transparent picture counts as uniform whatever colours it held.
            premultiplyInPlace(img);
            if (job.small) {
                job.pixels = paddedPicture(img);
            } else if (isUniform(img)) {
                job.uniform = true;
                job.pixels = uniformPicture(img);
            } else {
                job.pixels = std::move(img);
            }
        }
    }
    // Must stay last: the release store makes the writes above visible to a thread that loads
    // `done` with acquire. A failed read or decode gets here too, so its waiter wakes up.
    job.done.store(true, std::memory_order_release);
}

ImageLoader::ImageLoader(int threads) : wanted_(std::max(0, threads)) {}

ImageLoader::~ImageLoader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    // Joined with the mutex released, because a worker takes it again after its job before it can
    // see `stopping_`.
    for (std::thread& t : threads_) t.join();
}

void ImageLoader::submit(std::shared_ptr<DecodeJob> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
        // Workers start with the first job: a context that prepares nothing has no threads.
        if (int(threads_.size()) < wanted_) threads_.emplace_back([this] { work(); });
    }
    queued_.notify_one();
}

void ImageLoader::wait(const std::shared_ptr<DecodeJob>& job) {
    if (job->done.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Taking the job out of the queue spares the caller the jobs ahead of it, and stops a worker
    // from running it as well.
    auto it = std::find(queue_.begin(), queue_.end(), job);
    if (it != queue_.end()) {
        queue_.erase(it);
        lock.unlock();
        runDecodeJob(*job);
        return;
    }
    finished_.wait(lock, [&] { return job->done.load(std::memory_order_acquire); });
}

bool ImageLoader::runQueued() {
    std::shared_ptr<DecodeJob> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (wanted_ > 0 || queue_.empty()) return false;
        job = std::move(queue_.front());
        queue_.pop_front();
    }
    runDecodeJob(*job);
    return true;
}

void ImageLoader::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::shared_ptr<DecodeJob> job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        runDecodeJob(*job);
        // `done` was set without the mutex. Taking it before notifying means a waiter has either
        // seen `done` or is already asleep, so the wake-up cannot fall in between.
        lock.lock();
        // Waiters may want different jobs, so all of them wake and test their own.
        finished_.notify_all();
    }
}

}  // namespace eng
