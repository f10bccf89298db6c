#pragma once
// Atlas frames, the frame cache and frame animations.
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/geometry.h"
#include "eng/inline_list.h"
#include "eng/ref.h"
#include "eng/string_map.h"

namespace eng {

class Texture;

class SpriteFrame : public Ref {
public:
    // rect, offset and original size in pixels of the texture (rect with a top-left origin).
    static SpriteFrame* create(Texture* texture, const Rect& rectPx, bool rotated = false, Vec2 offsetPx = {},
                               Size originalPx = {});
    ~SpriteFrame() override;
    Texture* texture() const { return texture_; }
    const Rect& rectInPixels() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 offsetInPixels() const { return offset_; }
    Size originalSizeInPixels() const { return original_; }
    Rect rectInPoints() const;
    Size originalSizeInPoints() const;
    Vec2 offsetInPoints() const;
    const std::string& name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }

private:
    SpriteFrame() = default;
    Texture* texture_ = nullptr;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size original_;
    std::string name_;
};

class SpriteFrameCache {
public:
    // The current context's cache.
    static SpriteFrameCache* get();
    ~SpriteFrameCache();

    // Loads a sprite-sheet plist and its texture through the search path. Frames outside
    // their texture or with a bad size are rejected and logged. Returns the frames added.
    // A sheet whose files are still on their way (FileUtils::onItsWay) is loaded once they
    // are in, before the next frame is looked up; it returns 0 until then.
    size_t addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when the frame is unknown (reported once to the log). While sheets are still on
    // their way it is not missing yet: their files are asked for (a host may bring some
    // only when asked).
    SpriteFrame* spriteFrameByName(std::string_view name) const;
    bool hasFrame(std::string_view name) const {
        loadArrived();
        return frames_.find(name) != frames_.end();
    }
    size_t frameCount() const {
        loadArrived();
        return frames_.size();
    }
    void removeAll();

private:
    friend class Context;
    SpriteFrameCache() = default;
    // The sheets asked for before their files were in, once the files may have come.
    void loadArrived() const;
    struct LateSheet {
        std::string plist;
        std::string waitingOn;  // the sheet's file that was on its way
    };
    StringMap<SpriteFrame*> frames_;
    mutable std::vector<LateSheet> late_;
    mutable unsigned lateGeneration_ = 0;
};

// A list of frames shown one after another, `delay` seconds each.
class Animation : public Ref {
public:
    static Animation* create(std::span<SpriteFrame* const> frames, float delay, unsigned loops = 1);
    // Empty, for frames added one by one before an Animate plays it (its duration is
    // taken then).
    static Animation* create(float delay, unsigned loops = 1);
    ~Animation() override;
    // Null frames (missing from the cache) are left out.
    void addFrame(SpriteFrame* frame);
    std::span<SpriteFrame* const> frames() const { return frames_.span(); }
    float delayPerUnit() const { return delay_; }
    unsigned loops() const { return loops_; }
    double duration() const { return double(delay_) * double(frames_.size()) * loops_; }

private:
    Animation() = default;
    // Every animation the game plays fits in place: a blast makes one each time.
    InlineList<SpriteFrame*, 24> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
};

}  // namespace eng
