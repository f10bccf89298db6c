#pragma once
// Sprites: a texture rectangle or an atlas frame, anchored at its centre.
#include <string>
#include <string_view>

#include "eng/node.h"
#include "eng/render_list.h"

namespace eng {

class Texture;
class SpriteFrame;

class Sprite : public Node {
public:
    // Each returns a sprite under deferred release; a missing picture or frame gives an
    // empty sprite (reported once to the log) rather than null.
    static Sprite* create();
    static Sprite* create(std::string_view file);
    static Sprite* createWithSpriteFrameName(std::string_view frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rectPoints);

    Sprite();
    ~Sprite() override;

    bool initWithFile(std::string_view file);
    bool initWithSpriteFrameName(std::string_view frameName);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithTexture(Texture* texture);
    bool initWithTexture(Texture* texture, const Rect& rectPoints);

    // Shows another frame; the content size follows the frame.
    void setDisplayFrame(SpriteFrame* frame);
    SpriteFrame* displayFrame() const { return frame_; }
    // The part of the texture shown, in points. It may be larger than the texture: the
    // edge pixels stretch (a full-screen backdrop from a small tinted picture); a packed
    // picture is then swapped for a copy of its own (TextureCache::standaloneFor).
    void setTextureRect(const Rect& rectPoints);
    const Rect& getTextureRect() const { return rect_; }
    Texture* getTexture() const { return texture_; }

    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }

    const char* typeName() const override { return "Sprite"; }
    std::string imageName() const override { return imageNameOf_ ? *imageNameOf_ : imageName_; }

protected:
    void draw(RenderContext& ctx, const Affine& toWorld, uint8_t opacity) override;
    void setTextureInternal(Texture* t);
    void keepRectOnItsPicture();

    Texture* texture_ = nullptr;
    SpriteFrame* frame_ = nullptr;
    Rect rect_;  // points, top-left origin in the texture
    bool rotated_ = false;
    Vec2 frameOffset_;  // points
    BlendFunc blend_;
    // The picture or frame name shown: the texture's or frame's own name, which lives as
    // long as the sprite holds it, or a copy for one that was not found.
    void showName(const std::string* of) {
        imageNameOf_ = of;
        imageName_.clear();
    }
    void showName(std::string_view missing) {
        imageNameOf_ = nullptr;
        imageName_.assign(missing.data(), missing.size());
    }
    const std::string* imageNameOf_ = nullptr;
    std::string imageName_;
};

// A node that carries a texture for its children; capacity is a hint.
class SpriteBatchNode : public Node {
public:
    static SpriteBatchNode* create(const std::string& file, unsigned capacity = 29);
    ~SpriteBatchNode() override;
    Texture* getTexture() const { return texture_; }
    unsigned capacity() const { return capacity_; }
    const char* typeName() const override { return "SpriteBatchNode"; }
    std::string imageName() const override { return file_; }

private:
    SpriteBatchNode() = default;
    Texture* texture_ = nullptr;
    unsigned capacity_ = 0;
    std::string file_;
};

}  // namespace eng
