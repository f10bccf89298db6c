#pragma once
// Pictures read and decoded on worker threads, ready to upload: premultiplied, padded
// for an atlas page when small, or reduced to a few pixels when of one colour. Workers
// touch nothing but their job; the main thread polls or waits for it. Where there are no
// threads (a browser build without them) the main thread runs the queue, a job at a time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eng/image.h"

namespace eng {

struct DecodeJob {
    // Set before the job is queued, read-only afterwards.
    std::string path;
    int maxSmallSide = 0;     // pixels: pictures within both limits are padded for a page
    double maxSmallArea = 0;  // pixels
    bool packable = true;
    // Read from the file's header by the main thread when it starts the job, once `sized`:
    size_t expectedBytes = 0;               // the decoded picture's
    int headerWidth = 0, headerHeight = 0;  // 0 where the header did not give them
    bool sliced = false;                    // not for a page: it will go up a slice at a time
    bool sized = false;
    bool submitted = false;  // handed to a loader (or run) by the main thread, which alone reads it

    // Written by whoever runs the job, read once `done` is true.
    Image pixels;               // premultiplied: padded by kPagePad when `small`, a few pixels when `uniform`
    int width = 0, height = 0;  // the picture's own size
    bool small = false;
    bool uniform = false;
    std::string error;  // "read" for an unreadable file, else the decoder's reason
    std::atomic<bool> done{false};
};

// Each packed picture is ringed by copies of its edge pixels, so linear filtering at its
// edges never blends in a neighbour.
constexpr int kPagePad = 2;
// The side of the picture the GPU holds for one of a single colour.
constexpr int kUniformSide = 4;

// Textures are drawn with premultiplied alpha.
void premultiplyInPlace(Image& image);
// The premultiplied picture with its edges extruded by kPagePad on every side.
Image paddedPicture(const Image& premultiplied);
// True when every pixel equals the first.
bool isUniform(const Image& image);
// A kUniformSide square of the image's first pixel.
Image uniformPicture(const Image& image);
// Runs the job on the calling thread.
void runDecodeJob(DecodeJob& job);

class ImageLoader {
public:
    explicit ImageLoader(int threads);  // 0: no workers, runQueued() does the jobs
    ~ImageLoader();                     // unstarted jobs are dropped, running ones finish first
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    void submit(std::shared_ptr<DecodeJob> job);
    // Until the job is done: a job no worker has started runs here at once.
    void wait(const std::shared_ptr<DecodeJob>& job);
    // Without workers, runs the oldest queued job here; false when there was none to run.
    bool runQueued();
    bool workerless() const { return wanted_ == 0; }

private:
    void work();
    std::mutex mutex_;
    std::condition_variable queued_, finished_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    std::vector<std::thread> threads_;
    int wanted_;
    bool stopping_ = false;
};

}  // namespace eng
