/*
 * Shows a rectangle of a texture as one quad, set up from a file, a sprite frame or a texture.
 * Successful setup ends in setDisplayFrame or setTextureRect, which set the rectangle and node
 * size and then check the rectangle against a packed picture; draw later turns these points into
 * texture coordinates. A sprite holds its own references to its texture and frame. The name it
 * shows may point into either of them, so the order of swapping, naming and releasing matters.
 */
#include "eng/sprite.h"

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/sprite_frame.h"
#include "eng/texture.h"

namespace eng {

Sprite* Sprite::create() {
    auto* s = new Sprite();
    s->autorelease();
    return s;
}

Sprite* Sprite::create(std::string_view file) {
    Sprite* s = create();
    // The result is not checked: a failed load still returns a sprite, which has no texture, draws
    // nothing and carries the name asked for.
    s->initWithFile(file);
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(std::string_view name) {
    Sprite* s = create();
    s->initWithSpriteFrameName(name);
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* s = create();
    s->initWithSpriteFrame(frame);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Sprite* s = create();
    s->initWithTexture(texture);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    Sprite* s = create();
    s->initWithTexture(texture, rect);
    return s;
}

Sprite::Sprite() { anchor_ = {0.5f, 0.5f}; }

Sprite::~Sprite() {
    if (texture_) texture_->release();
    if (frame_) frame_->release();
}

void Sprite::setTextureInternal(Texture* t) {
    // Retained before the old one is released, since t may be the current texture with this sprite
    // holding its last reference.
    if (t) t->retain();
    if (texture_) {
        // The name shown was the texture's: it follows the new one, or is kept.
        if (imageNameOf_ == &texture_->name()) {
            // imageNameOf_ points at a string inside the old texture, so it has to be dealt with
            // before the release below can free that texture.
            if (t && t->name() == texture_->name())
                imageNameOf_ = &t->name();
            else
                showName(std::string_view(texture_->name()));
        }
        texture_->release();
    }
    texture_ = t;
}

bool Sprite::initWithFile(std::string_view file) {
    Texture* t = TextureCache::get()->addImage(file);
    if (!t) {
        // Clears what an earlier picture left, so a reused sprite goes blank. The new name is set
        // last because setTextureInternal may change the name shown.
        setTextureInternal(nullptr);
        if (frame_) {
            frame_->release();
            frame_ = nullptr;
        }
        rect_ = Rect();
        setContentSize(Size());
        showName(file);
        return false;
    }
    // The texture is cached under the file's name.
    initWithTexture(t);
    return true;
}

bool Sprite::initWithSpriteFrameName(std::string_view name) {
    SpriteFrame* f = SpriteFrameCache::get()->spriteFrameByName(name);
    if (!f) {
        // Unlike a failed file, a missing frame leaves the current picture and size alone and
        // changes just the name.
        showName(name);
        return false;
    }
    // The frame is cached under that name.
    setDisplayFrame(f);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    setDisplayFrame(frame);
    return true;
}

bool Sprite::initWithTexture(Texture* texture) {
    if (!texture) return false;
    const Size s = texture->contentSize();
    return initWithTexture(texture, Rect(0, 0, s.width, s.height));
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) {
    if (frame_) {
        frame_->release();
        frame_ = nullptr;
    }
    setTextureInternal(texture);
    if (texture)
        showName(&texture->name());
    else
        showName(std::string_view());
    // An earlier frame may have left these set. They are reset before setTextureRect, whose check
    // reads rotated_.
    rotated_ = false;
    frameOffset_ = {};
    setTextureRect(rect);
    return texture != nullptr;
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Retained first, because the same frame may be set again and this sprite may hold its last
    // reference.
    frame->retain();
    if (frame_) frame_->release();
    frame_ = frame;
    setTextureInternal(frame->texture());
    showName(&frame->name());
    // rotated_ and rect_ must both be in place before keepRectOnItsPicture reads them.
    rotated_ = frame->isRotated();
    rect_ = frame->rectInPoints();
    frameOffset_ = frame->offsetInPoints();
    // The node takes the frame's original size, not the rectangle's, so a trimmed frame fills the
    // same space as the whole picture and anchors the same way.
    setContentSize(frame->originalSizeInPoints());
    keepRectOnItsPicture();
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
    keepRectOnItsPicture();
}

// Past a packed picture's edges lie its neighbours on the page, not its stretched edges.
void Sprite::keepRectOnItsPicture() {
    if (!texture_ || !texture_->isPacked()) return;
    const float scale = Director::get()->getContentScaleFactor();
    // Width and height as they lie in the texture, where a rotated frame has them swapped.
    const float rw = rotated_ ? rect_.size.height : rect_.size.width;
    const float rh = rotated_ ? rect_.size.width : rect_.size.height;
    constexpr float kSlack = 0.01f;  // pixels: points round-trip through the content scale
    const float x0 = rect_.origin.x * scale, y0 = rect_.origin.y * scale;
    const float x1 = (rect_.origin.x + rw) * scale, y1 = (rect_.origin.y + rh) * scale;
    // At a scale of 2, an x of 10 and a width of 30 span pixels 20 to 80: that stays on a picture
    // 100 wide, but on one 64 wide the sprite changes to the standalone texture.
    if (x0 >= -kSlack && y0 >= -kSlack && x1 <= float(texture_->pixelsWide()) + kSlack &&
        y1 <= float(texture_->pixelsHigh()) + kSlack)
        return;
    setTextureInternal(TextureCache::get()->standaloneFor(texture_));
}

// The opacity handed down by visit is ignored; opacity_ alone decides how solid the sprite is.
void Sprite::draw(RenderContext& ctx, const Affine& toWorld, uint8_t) {
    if (!texture_ || opacity_ == 0) return;
    const float scale = Director::get()->getContentScaleFactor();
    const float tw = float(texture_->pixelsWide()), th = float(texture_->pixelsHigh());
    if (tw <= 0 || th <= 0) return;
    // Texture rectangle in pixels; a rotated frame is stored with its extents swapped.
    const float rw = rotated_ ? rect_.size.height : rect_.size.width;
    // A rotated frame shown 30 wide and 50 high lies 50 wide and 30 high in the texture, so rw is
    // 50 and rh is 30.
    const float rh = rotated_ ? rect_.size.width : rect_.size.height;
    // In the texture id() names: a packed picture is a rectangle of its page.
    const float u0 = texture_->mapU(rect_.origin.x * scale / tw), v0 = texture_->mapV(rect_.origin.y * scale / th);
    const float u1 = texture_->mapU((rect_.origin.x + rw) * scale / tw);
    const float v1 = texture_->mapV((rect_.origin.y + rh) * scale / th);
    // Frames smaller than their original size sit centred, moved by their offset.
    const float qx = (contentSize_.width - rect_.size.width) / 2 + frameOffset_.x;
    const float qy = (contentSize_.height - rect_.size.height) / 2 + frameOffset_.y;
    // With a content width of 100, a rectangle 60 wide and an offset of 5, the quad runs from 25
    // to 85.
    const Rect local(qx, qy, rect_.size.width, rect_.size.height);
    ctx.addSprite(this, toWorld, local, texture_->id(), u0, v0, u1, v1, premultiplied(color_, opacity_), blend_,
                  rotated_);
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned capacity) {
    auto* b = new SpriteBatchNode();
    b->file_ = file;
    b->capacity_ = capacity;
    // A picture still on its way stays unasked for: a batch node only holds its texture.
    if (!FileUtils::get()->onItsWay(file)) b->texture_ = TextureCache::get()->addImage(file);
    // A reference of its own, given back in the destructor. There is none to take if the load
    // failed or the file was still on its way.
    if (b->texture_) b->texture_->retain();
    b->autorelease();
    return b;
}

SpriteBatchNode::~SpriteBatchNode() {
    if (texture_) texture_->release();
}

}  // namespace eng
