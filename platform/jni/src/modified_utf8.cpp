/*
 * Converts between standard UTF-8 and the modified form JNI uses, where zero takes two bytes and a
 * character past U+FFFF is a pair of three-byte surrogates. Each direction decodes one unit at a
 * time and writes the result mostly through putUtf8. Where nothing decodes it writes U+FFFD and
 * steps one byte, so malformed input neither stops nor fails a conversion.
 */
#include "df_jni/modified_utf8.h"

#include <cstdint>

namespace df::jni {

namespace {

// The value picks the length: U+20AC is under 0x10000 and becomes E2 82 AC. Surrogates are not
// refused, because toModifiedUtf8 writes its halves through here.
void putUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one well-formed UTF-8 sequence at text[i]; 0 bytes when there is none.
// Overlong forms, surrogates and values past U+10FFFF are not well formed.
size_t decodeUtf8(std::string_view text, size_t i, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const size_t left = text.size() - i;
    const unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    // The smallest value that needs this length. C0 80 decodes to 0, which is below 0x80, so it is
    // refused as overlong.
    uint32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (left < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if (!isContinuation(b(k))) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Decodes one modified UTF-8 unit (one to three bytes) into a UTF-16 code unit.
size_t decodeModified(std::string_view text, size_t i, uint32_t& unit) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const size_t left = text.size() - i;
    const unsigned char c = b(0);
    if (c < 0x80) {
        unit = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0 && left >= 2 && isContinuation(b(1))) {
        // Unlike decodeUtf8 this has no overlong test, since C0 80 must be read as zero.
        unit = ((c & 0x1F) << 6) | (b(1) & 0x3F);
        return 2;
    }
    if ((c & 0xF0) == 0xE0 && left >= 3 && isContinuation(b(1)) && isContinuation(b(2))) {
        unit = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        return 3;
    }
    return 0;
}

}  // namespace

std::string toModifiedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t n = decodeUtf8(text, i, cp);
        if (n == 0) {
            putUtf8(out, kReplacement);
            ++i;
            continue;
        }
        i += n;
        if (cp == 0) {
            out += "\xC0\x80";
        } else if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper bits, 0x3D, give D83D and its low ten bits,
            // 0x200, give DE00.
            cp -= 0x10000;
            putUtf8(out, 0xD800 + (cp >> 10));
            putUtf8(out, 0xDC00 + (cp & 0x3FF));
        } else {
            putUtf8(out, cp);
        }
    }
    return out;
}

std::string fromModifiedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t unit = 0;
        size_t n = decodeModified(text, i, unit);
        if (n == 0) {
            putUtf8(out, kReplacement);
            ++i;
            continue;
        }
        i += n;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            // A high half may be the last unit, hence the bounds test. The next unit is consumed
            // only if it is a low half; otherwise it stays for the next round, so a lone high half
            // before "A" gives U+FFFD and then "A".
            const size_t m = i < text.size() ? decodeModified(text, i, low) : 0;
            if (m != 0 && low >= 0xDC00 && low <= 0xDFFF) {
                i += m;
                // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                putUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            } else {
                putUtf8(out, kReplacement);
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            putUtf8(out, kReplacement);
        } else {
            putUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace df::jni
