/*
 * Draws a string into a texture and shows it as the label's content. create() and setString() both
 * end in render(), which finds the font file, measures the text at device pixels, rasterises it
 * and installs the texture. Each failure path clears the old texture, so stale text never stays
 * visible.
 */
#include "eng/label.h"

#include <cmath>

#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/texture.h"
#include "font.h"

namespace eng {

namespace {
// A dot counts only after the last slash: "a.b/title" becomes "a.b/title.ttf", while "title.otf"
// stays.
std::string fontFileFor(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? name : name + ".ttf";
}
}  // namespace

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize) {
    auto* l = new Label();
    // The caller gets an autoreleased object and must retain it to keep it.
    l->autorelease();
    l->text_ = text;
    l->fontName_ = fontName;
    l->fontSize_ = fontSize;
    l->render();
    return l;
}

Label::~Label() = default;

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void Label::render() {
    const std::string file = fontFileFor(fontName_);
    float scale = Director::get()->getContentScaleFactor();
    // Written as a negation so that NaN falls back to 1 as well.
    if (!(scale > 0)) scale = 1;
    const float px = fontSize_ * scale;

    font::Face* face = nullptr;
    if (!std::isfinite(px) || px <= 0) {
        logOnce("label-size:" + file, "engine: font size %g for %s; the label stays empty", double(fontSize_),
                file.c_str());
    } else {
        const std::string path = FileUtils::get()->fullPathFor(file);
        if (!path.empty()) face = font::faceForPath(path);
        if (!face) logOnce("label-font:" + file, "engine: cannot load font %s; its labels stay empty", file.c_str());
    }
    auto clear = [this](Size size) {
        setTextureInternal(nullptr);
        rect_ = Rect();
        setContentSize(size);
    };
    if (!face) {
        clear(Size());
        return;
    }

    const std::u32string codePoints = font::decodeUtf8(text_);
    const font::TextMetrics m = face->measure(codePoints, px);
    if (m.width <= 0) {
        // Nothing to draw, but the label keeps its line height so layouts do not jump.
        clear(Size(0, std::ceil(m.lineHeight * float(m.lines) - 1e-3f) / scale));
        return;
    }
    const Image image = face->render(codePoints, px);
    Texture* t = TextureCache::get()->addImageData("label:" + file, image, false);
    if (!t) {
        clear(Size());
        return;
    }
    initWithTexture(t);
}

}  // namespace eng
