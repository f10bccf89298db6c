#pragma once
// Sprites: a texture rectangle or an atlas frame, anchored at its centre.
#include <string>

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
    static Sprite* create(const std::string& file);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rectPoints);

    Sprite();
    ~Sprite() override;

    bool initWithFile(const std::string& file);
    bool initWithSpriteFrameName(const std::string& frameName);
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
    std::string imageName() const override { return imageName_; }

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
