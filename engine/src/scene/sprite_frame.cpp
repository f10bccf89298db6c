/*
 * Turns atlas sheets into named frames, and copes with sheets whose files have not arrived.
 * addSpriteFramesWithFile parses a sheet, loads its texture and registers the frames, or notes the
 * sheet in late_ if either file is on its way. A lookup by name first retries the noted sheets
 * when the file generation has changed, and on a miss asks for the files they wait on. Frames
 * store pixels and convert to points on request; the cache and the animations each retain the
 * frames they hold.
 */
#include "eng/sprite_frame.h"

#include <memory>

#include "eng/atlas_format.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/texture.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rectPx, bool rotated, Vec2 offsetPx, Size originalPx) {
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    if (texture) texture->retain();
    f->rect_ = rectPx;
    f->rotated_ = rotated;
    f->offset_ = offsetPx;
    // An original size with a side of zero or less counts as not given, and the frame is then
    // treated as untrimmed.
    f->original_ = (originalPx.width > 0 && originalPx.height > 0) ? originalPx : rectPx.size;
    f->autorelease();
    return f;
}

SpriteFrame::~SpriteFrame() {
    if (texture_) texture_->release();
}

Rect SpriteFrame::rectInPoints() const {
    // At a scale factor of 2, 64 pixels become 32 points. The factor is read on each call, so a
    // later change of it takes effect here.
    const float s = Director::get()->getContentScaleFactor();
    return Rect(rect_.origin.x / s, rect_.origin.y / s, rect_.size.width / s, rect_.size.height / s);
}

Size SpriteFrame::originalSizeInPoints() const {
    const float s = Director::get()->getContentScaleFactor();
    return Size(original_.width / s, original_.height / s);
}

Vec2 SpriteFrame::offsetInPoints() const {
    const float s = Director::get()->getContentScaleFactor();
    return Vec2(offset_.x / s, offset_.y / s);
}

SpriteFrameCache::~SpriteFrameCache() { removeAll(); }

void SpriteFrameCache::removeAll() {
    for (auto& [n, f] : frames_) f->release();
    frames_.clear();
    // Sheets still waiting are dropped too, so a later lookup does not bring their frames back.
    late_.clear();
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retained before the old entry is released, since the same frame may be registered again
    // under its name.
    frame->retain();
    // The name is stored on the frame itself, so a frame registered under two names reports the
    // later one.
    frame->setName(name);
    auto it = frames_.find(name);
    if (it != frames_.end()) {
        it->second->release();
        it->second = frame;
    } else {
        frames_.emplace(name, frame);
    }
}

size_t SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::get();
    std::string xml;
    if (files->onItsWay(plist)) {
        // The generation is noted for the first waiting sheet only. Later ones keep that older
        // mark, so a file that arrives in between still triggers a retry.
        if (late_.empty()) lateGeneration_ = files->generation();
        late_.push_back({plist, plist});
        return 0;
    }
    if (!files->readText(plist, xml)) return 0;
    AtlasDesc desc = parseAtlas(xml);
    if (!desc.ok()) {
        log("engine: atlas %s is malformed: %s", plist.c_str(), desc.error.c_str());
        return 0;
    }
    std::string textureName = desc.textureFileName;
    if (textureName.empty()) {
        // A sheet that names no texture uses its own path: ui/a.plist looks for ui/a.png.
        textureName = plist.substr(0, plist.rfind('.')) + ".png";
    } else {
        // The texture sits beside the plist.
        const auto slash = plist.rfind('/');
        if (slash != std::string::npos && textureName.find('/') == std::string::npos) {
            // ui/a.plist naming b.png gives ui/b.png; a name that has a slash of its own is taken
            // as it stands.
            textureName = plist.substr(0, slash + 1) + textureName;
        }
    }
    if (files->onItsWay(textureName)) {
        if (late_.empty()) lateGeneration_ = files->generation();
        // Here the sheet was read but its texture is missing. The parsed result is not kept, so
        // the retry starts again from the plist.
        late_.push_back({plist, textureName});
        return 0;
    }
    // An atlas is a page of its own already.
    Texture* tex = TextureCache::get()->addImage(textureName, false);
    if (!tex) return 0;
    // Needs the pixel size of the loaded texture, so it comes after the load and before frames are
    // made.
    validateAtlasFrames(desc, tex->pixelsWide(), tex->pixelsHigh());
    for (const std::string& why : desc.rejected) log("engine: atlas %s: %s", plist.c_str(), why.c_str());
    for (const AtlasFrameDesc& fd : desc.frames) {
        addSpriteFrame(SpriteFrame::create(tex, fd.frame, fd.rotated, fd.offset, fd.sourceSize), fd.name);
    }
    return desc.frames.size();
}

void SpriteFrameCache::loadArrived() const {
    if (late_.empty() || lateGeneration_ == FileUtils::get()->generation()) return;
    std::vector<LateSheet> sheets;
    // Swapped out first, because a sheet that still lacks a file puts itself back on late_ during
    // the loop.
    sheets.swap(late_);
    auto* self = const_cast<SpriteFrameCache*>(this);
    for (const LateSheet& sheet : sheets) self->addSpriteFramesWithFile(sheet.plist);
    // Marks this generation as tried, so lookups do not parse the sheets again until it changes.
    lateGeneration_ = FileUtils::get()->generation();
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(std::string_view view) const {
    loadArrived();
    auto it = frames_.find(view);
    if (it == frames_.end()) {
        if (!late_.empty()) {
            // Registering a late sheet asked for nothing, so that a sheet only a rare screen
            // draws from stays away until a frame is wanted that one of them may hold.
            for (const LateSheet& sheet : late_) FileUtils::get()->findPath(sheet.waitingOn);
            // Not logged as missing while sheets are outstanding, as one of them may still bring
            // the frame.
            return nullptr;
        }
        const std::string name(view);
        logOnce("frame:" + name, "engine: sprite frame not found: %s", name.c_str());
        return nullptr;
    }
    // The cache's own reference is lent out; a caller that keeps the frame must retain it, since
    // removeAll or a replacement releases it.
    return it->second;
}

Animation* Animation::create(std::span<SpriteFrame* const> frames, float delay, unsigned loops) {
    Animation* a = create(delay, loops);
    for (SpriteFrame* f : frames) a->addFrame(f);
    return a;
}

Animation* Animation::create(float delay, unsigned loops) {
    auto* a = new Animation();
    // A NaN fails the comparison as well and becomes 0. A loop count of 0 is raised to 1 below.
    a->delay_ = delay > 0 ? delay : 0;
    a->loops_ = loops ? loops : 1;
    a->autorelease();
    return a;
}

void Animation::addFrame(SpriteFrame* frame) {
    if (!frame) return;
    // One reference per entry, so a frame listed twice is retained twice and the destructor's loop
    // releases it as often.
    frame->retain();
    frames_.push_back(frame);
}

Animation::~Animation() {
    for (SpriteFrame* f : frames_) f->release();
}

}  // namespace eng
