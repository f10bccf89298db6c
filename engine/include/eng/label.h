#pragma once
// Text labels from TrueType font files, sized by the real glyph metrics.
// A font name without an extension, such as "arial", finds "arial.ttf".
// The text is drawn white and tinted by the label's colour.
#include <string>
#include <vector>

#include "eng/image.h"
#include "eng/sprite.h"

namespace eng {

class Label : public Sprite {
public:
    // Deferred release. A missing font gives an empty label (reported once to the log).
    static Label* create(const std::string& text, const std::string& fontName, float fontSize);
    ~Label() override;

    // Looks ahead for labels to come (only with a renderer): reads the font now and makes
    // the glyphs of `text` at `fontSize` a frame later (Director::doAhead), so that a
    // label's first text reads no file and rasterises nothing it was prepared for.
    static void prepare(const std::string& fontName, float fontSize, const std::string& text);
    // Font files read as labels were made, resolved paths in that order: what no one prepared.
    static const std::vector<std::string>& fontsReadWhenMade();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& fontName() const { return fontName_; }
    float fontSize() const { return fontSize_; }

    // A text outside the font's first glyphs, drawn before the whole font came, is drawn
    // again with it in the first frame after it does.
    void visit(RenderContext& ctx, const Affine& parentToWorld, uint8_t parentOpacity) override;

    const char* typeName() const override { return "Label"; }
    std::string text() const override { return text_; }
    std::string imageName() const override { return {}; }

private:
    Label() = default;
    void render();
    std::string text_;
    std::string fontName_;
    float fontSize_ = 12;
    // Kept from one text to the next, so a changing score costs no allocations: the font
    // (once found), the code points, the pixels and the texture they go up in.
    std::string file_, textureKey_;
    void* face_ = nullptr;
    std::u32string codePoints_;
    Image pixels_;
    bool ownTexture_ = false;
    bool wholeFontAwaited_ = false;
};

}  // namespace eng
