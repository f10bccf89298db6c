#include "eng/label.h"

#include <cmath>

#include "eng/context.h"
#include "eng/director.h"
#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/texture.h"
#include "text/font.h"

namespace eng {

namespace {
constexpr const char* kWholeFonts = "full/";

std::string fontFileFor(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? name : name + ".ttf";
}
}  // namespace

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize) {
    auto* l = new Label();
    l->autorelease();
    l->text_ = text;
    l->fontName_ = fontName;
    l->fontSize_ = fontSize;
    l->render();
    return l;
}

void Label::prepare(const std::string& fontName, float fontSize, const std::string& text) {
    if (!Director::get()->renderer() || !lookingAhead()) return;
    float scale = Director::get()->getContentScaleFactor();
    if (!(scale > 0)) scale = 1;
    const float px = fontSize * scale;
    if (!std::isfinite(px) || px <= 0) return;
    const std::string path = FileUtils::get()->findPath(fontFileFor(fontName));
    font::Face* face = path.empty() ? nullptr : font::faceForPath(path, true);
    if (!face) return;  // the label reports it when it is made
    // The glyphs in a later frame: reading the file is a frame's worth of work already.
    Director::get()->doAhead([face, px, codes = font::decodeUtf8(text)] {
        Image pixels;
        face->render(codes, px, pixels);
    });
}

const std::vector<std::string>& Label::fontsReadWhenMade() { return font::readWhenAskedFor(); }

Label::~Label() = default;

void Label::visit(RenderContext& ctx, const Affine& parentToWorld, uint8_t parentOpacity) {
    if (wholeFontAwaited_ && !FileUtils::get()->onItsWay(kWholeFonts + file_)) render();
    Sprite::visit(ctx, parentToWorld, parentOpacity);
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void Label::render() {
    if (file_.empty()) {
        file_ = fontFileFor(fontName_);
        textureKey_ = "label:" + file_;
    }
    float scale = Director::get()->getContentScaleFactor();
    if (!(scale > 0)) scale = 1;
    const float px = fontSize_ * scale;

    auto* face = static_cast<font::Face*>(face_);
    if (!std::isfinite(px) || px <= 0) {
        face = nullptr;
        logOnce("label-size:" + file_, "engine: font size %g for %s; the label stays empty", double(fontSize_),
                file_.c_str());
    } else if (!face) {
        const std::string path = FileUtils::get()->fullPathFor(file_);
        if (!path.empty()) face = font::faceForPath(path);
        if (!face) logOnce("label-font:" + file_, "engine: cannot load font %s; its labels stay empty", file_.c_str());
        face_ = face;  // faces live as long as the context, as the label does
    }
    auto clear = [this](Size size) {
        setTextureInternal(nullptr);
        ownTexture_ = false;
        rect_ = Rect();
        setContentSize(size);
    };
    if (!face) {
        clear(Size());
        return;
    }

    font::decodeUtf8(text_, codePoints_);
    wholeFontAwaited_ = false;
    if (!face->covers(codePoints_)) {
        // A set may ship the glyphs the game draws first and the whole font as "full/" + its
        // name (a browser brings it when a text asks for it): texts outside the subset take it
        // once it is in.
        FileUtils* files = FileUtils::get();
        const std::string whole = files->findPath(kWholeFonts + file_);
        if (font::Face* f = whole.empty() ? nullptr : font::faceForPath(whole)) face = f;
        wholeFontAwaited_ = whole.empty() && files->onItsWay(kWholeFonts + file_);
    }
    const font::TextMetrics m = face->measure(codePoints_, px);
    if (m.width <= 0) {
        // Nothing to draw, but the label keeps its line height so layouts do not jump.
        clear(Size(0, std::ceil(m.lineHeight * float(m.lines) - 1e-3f) / scale));
        return;
    }
    face->render(codePoints_, px, pixels_);
    if (texture_ && ownTexture_ && texture_->refCount() == 1) {
        // Its own texture, which no one else holds: new pixels under the same id.
        TextureCache::get()->updateImageData(texture_, pixels_);
        const Size s = texture_->contentSize();
        setTextureRect(Rect(0, 0, s.width, s.height));
        return;
    }
    Texture* t = TextureCache::get()->addImageData(textureKey_, pixels_, false);
    if (!t) {
        clear(Size());
        return;
    }
    initWithTexture(t);
    ownTexture_ = true;
}

}  // namespace eng
