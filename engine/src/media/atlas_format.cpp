/*
 * Reads a sprite atlas description from property list XML and checks its frames against a texture.
 * parseAtlas() turns each entry of "frames" into a descriptor, choosing the layout by the keys the
 * entry has. A broken document sets error and ends the work, while a bad frame only adds a line to
 * rejected. validateAtlasFrames() runs later, once the real texture size is known, and moves
 * further frames from frames to rejected.
 */
#include "eng/atlas_format.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "eng/plist.h"

namespace eng {
namespace {

using plist::Value;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool readRect(const Value* v, Rect& out) { return v && v->isString() && plist::parseRect(v->asString(), out); }

bool readVec2(const Value* v, Vec2& out) { return v && v->isString() && plist::parseVec2(v->asString(), out.x, out.y); }

bool readSize(const Value* v, Size& out) {
    return v && v->isString() && plist::parseVec2(v->asString(), out.width, out.height);
}

bool readNumber(const Value* v, float& out) {
    // NaN stands for both a missing value and one that is not a number, so the single test below
    // catches either. The bound keeps the cast to float finite.
    double d = v ? v->asNumber(kNaN) : kNaN;
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return false;
    out = float(d);
    return true;
}

// Formats 1 to 3 store geometry as strings; 3 renamed the keys.
bool readStringFrame(const Value& entry, bool v3, AtlasFrameDesc& f, std::string& why) {
    if (!readRect(entry.find(v3 ? "textureRect" : "frame"), f.frame)) {
        why = "bad or missing frame rectangle";
        return false;
    }
    const Value* offset = entry.find(v3 ? "spriteOffset" : "offset");
    // A missing offset is fine and keeps the default, but one that is present and unreadable
    // rejects the frame.
    if (offset && !readVec2(offset, f.offset)) {
        why = "bad offset";
        return false;
    }
    if (const Value* r = entry.find(v3 ? "textureRotated" : "rotated")) f.rotated = r->asBool(false);
    // Set before the lookup, so a frame without a source size counts as untrimmed.
    f.sourceSize = f.frame.size;
    const Value* source = entry.find(v3 ? "spriteSourceSize" : "sourceSize");
    if (source && !readSize(source, f.sourceSize)) {
        why = "bad source size";
        return false;
    }
    return true;
}

// Format 0 spells every number out under its own key.
bool readNumericFrame(const Value& entry, AtlasFrameDesc& f, std::string& why) {
    float x, y, w, h;
    if (!readNumber(entry.find("x"), x) || !readNumber(entry.find("y"), y) || !readNumber(entry.find("width"), w) ||
        !readNumber(entry.find("height"), h)) {
        why = "bad or missing x, y, width or height";
        return false;
    }
    f.frame = Rect(x, y, w, h);
    const char* optional[] = {"offsetX", "offsetY", "originalWidth", "originalHeight"};
    // Defaults for absent keys, in the order of the names above: no offset, and an original size
    // equal to the frame's.
    float values[4] = {0, 0, w, h};
    for (int i = 0; i < 4; ++i) {
        const Value* v = entry.find(optional[i]);
        if (v && !readNumber(v, values[i])) {
            why = std::string("bad ") + optional[i];
            return false;
        }
    }
    f.offset = Vec2(values[0], values[1]);
    f.sourceSize = Size(values[2], values[3]);
    return true;
}

std::string describe(const AtlasFrameDesc& f) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "{{%g,%g},{%g,%g}}%s", f.frame.origin.x, f.frame.origin.y, f.frame.size.width,
                  f.frame.size.height, f.rotated ? " rotated" : "");
    return "frame '" + f.name + "' " + buf;
}

}  // namespace

AtlasDesc parseAtlas(std::string_view xml) {
    AtlasDesc desc;
    plist::ParseResult parsed = plist::parse(xml);
    if (!parsed.ok()) {
        desc.error = parsed.error;
        return desc;
    }
    const Value& root = parsed.root;
    if (!root.isDict()) {
        desc.error = "root is not a dictionary";
        return desc;
    }
    const Value* frames = root.find("frames");
    if (!frames || !frames->isDict()) {
        desc.error = "no \"frames\" dictionary";
        return desc;
    }

    if (const Value* meta = root.find("metadata"); meta && meta->isDict()) {
        if (const Value* format = meta->find("format")) {
            double f = format->asNumber(-1);
            // A missing format is accepted. Text that is not a number becomes -1 and is refused,
            // while the string "2" passes. The value only gates the file; it does not choose how
            // frames are read.
            if (f != 0 && f != 1 && f != 2 && f != 3) {
                desc.error =
                    "unsupported atlas format " + (format->isString() ? format->asString() : std::to_string(f));
                return desc;
            }
        }
        const Value* name = meta->find("textureFileName");
        // The second name is used only when the first is missing or not a string.
        if (!name || !name->isString()) name = meta->find("realTextureFileName");
        if (name) desc.textureFileName = name->asString();
        Size size;
        if (readSize(meta->find("size"), size)) desc.textureSize = size;
    } else if (const Value* tex = root.find("texture"); tex && tex->isDict()) {
        float w, h;
        if (readNumber(tex->find("width"), w) && readNumber(tex->find("height"), h)) desc.textureSize = Size(w, h);
    }

    desc.frames.reserve(frames->dict().size());
    // Goes through the raw items, so a name that occurs twice yields two descriptors, whereas
    // find() would give only the last.
    for (const auto& [name, entry] : frames->dict()) {
        AtlasFrameDesc f;
        f.name = name;
        std::string why;
        bool ok;
        if (!entry.isDict()) {
            why = "entry is not a dictionary";
            ok = false;
        } else if (entry.find("frame")) {
            ok = readStringFrame(entry, false, f, why);
        } else if (entry.find("textureRect")) {
            ok = readStringFrame(entry, true, f, why);
        } else if (entry.find("x")) {
            ok = readNumericFrame(entry, f, why);
        } else {
            why = "no frame rectangle";
            ok = false;
        }
        if (ok) {
            desc.frames.push_back(std::move(f));
        } else {
            desc.rejected.push_back("frame '" + name + "': " + why);
        }
    }
    return desc;
}

// Keeps the order of the frames that pass. A frame may touch the right or bottom edge exactly,
// since only a sum above the texture size is refused.
void validateAtlasFrames(AtlasDesc& desc, int textureWidth, int textureHeight) {
    std::vector<AtlasFrameDesc> kept;
    kept.reserve(desc.frames.size());
    for (AtlasFrameDesc& f : desc.frames) {
        const float numbers[] = {f.frame.origin.x, f.frame.origin.y, f.frame.size.width, f.frame.size.height,
                                 f.offset.x,       f.offset.y,       f.sourceSize.width, f.sourceSize.height};
        bool finite = true;
        for (float v : numbers) finite = finite && std::isfinite(v);
        std::string why;
        // Must come first: comparisons with NaN are false, so the bounds test below would let one
        // through.
        if (!finite) {
            why = "has a non-finite number";
        } else if (!(f.frame.size.width > 0 && f.frame.size.height > 0)) {
            why = "has a non-positive size";
        } else if (f.sourceSize.width < 0 || f.sourceSize.height < 0) {
            why = "has a negative source size";
        } else {
            // The frame size is stored unrotated, so a rotated frame covers its height across and
            // its width down. A 30 by 50 frame at x 90 ends at 120 upright but at 140 rotated,
            // which is outside a 128 wide texture.
            double extentW = f.rotated ? f.frame.size.height : f.frame.size.width;
            double extentH = f.rotated ? f.frame.size.width : f.frame.size.height;
            double x = f.frame.origin.x, y = f.frame.origin.y;
            if (x < 0 || y < 0 || x + extentW > textureWidth || y + extentH > textureHeight) {
                why = "lies outside the " + std::to_string(textureWidth) + "x" + std::to_string(textureHeight) +
                      " texture";
            }
        }
        if (!why.empty()) {
            // describe() reads the name and numbers while f is still intact; only the other branch
            // moves f away.
            desc.rejected.push_back(describe(f) + " " + why);
        } else {
            kept.push_back(std::move(f));
        }
    }
    desc.frames = std::move(kept);
}

}  // namespace eng
