/*
 * Unwraps asset data in two independent stages: decodeBase64() turns text into bytes, and
 * inflateAuto() expands gzip or zlib data, choosing the format from the header. Both clear out
 * first, and on failure return false and set error. On success error is left as it was, so callers
 * must go by the return value.
 */
#include "files/base64_gzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace eng::detail {
namespace {

constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The cast to uint8_t keeps the index within 0 to 255 even where char is signed; the lookup in
    // decodeBase64() does the same.
    for (int i = 0; i < 64; ++i) t[uint8_t(alphabet[i])] = int8_t(i);
    return t;
}
constexpr std::array<int8_t, 256> kDecode = makeDecodeTable();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool decodeBase64(std::string_view text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int filled = 0;   // characters in the current group of four
    int padding = 0;  // '=' seen; only more padding and whitespace may follow
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (isSpace(c)) continue;
        if (c == '=') {
            // Padding may only follow two or three characters, since one character carries 6 bits
            // and cannot fill a byte. "Q=" fails at offset 1, and "QQ===" at offset 4, where the
            // group is already complete.
            if (filled < 2 || filled + padding >= 4) {
                error = "misplaced base64 padding at offset " + std::to_string(i);
                return false;
            }
            ++padding;
            continue;
        }
        int v = kDecode[uint8_t(c)];  // NOLINT(bugprone-signed-char-misuse): -1 marks a non-base64 byte
        if (v < 0) {
            error = "invalid base64 character at offset " + std::to_string(i);
            return false;
        }
        if (padding) {
            error = "base64 data continues after padding at offset " + std::to_string(i);
            return false;
        }
        // Each character adds 6 bits at the low end, so four make 24 bits, or three bytes. "TWFu"
        // has the values 19, 22, 5 and 46 and gives 77, 97, 110, which is "Man".
        group = (group << 6) | uint32_t(v);
        if (++filled == 4) {
            out.push_back(uint8_t(group >> 16));
            out.push_back(uint8_t(group >> 8));
            out.push_back(uint8_t(group));
            group = 0;
            filled = 0;
        }
    }
    // Empty text, text of whitespace alone and text ending on a full group need no padding.
    if (filled == 0 && padding == 0) return true;
    if (filled + padding != 4) {
        error = "base64 data ends in the middle of a group";
        return false;
    }
    if (filled == 2) {
        // Two characters hold 12 bits, of which the low 4 are filler. "QQ==" gives 16 * 64 + 16 =
        // 1040, and 1040 >> 4 is 65, the letter A.
        out.push_back(uint8_t(group >> 4));
    } else {  // three characters and one '='
        // Three characters hold 18 bits, with 2 of filler. "QUI=" gives 66824, from which the
        // shifts take 65 and 66, "AB".
        out.push_back(uint8_t(group >> 10));
        out.push_back(uint8_t(group >> 2));
    }
    return true;
}

bool looksLikeGzip(const uint8_t* data, size_t size) {
    // Ten bytes is the length of the fixed gzip header; the third byte, 8, names the deflate
    // method.
    return size >= 10 && data[0] == 0x1f && data[1] == 0x8b && data[2] == 8;
}

bool looksLikeZlib(const uint8_t* data, size_t size) {
    // The low half of the first byte is the method, the high half the window size, at most 7 for
    // 32 KB. The two bytes read as one big-endian number must divide by 31: 0x78 0x9c is 30876, or
    // 31 * 996.
    return size >= 2 && (data[0] & 0x0f) == 8 && (data[0] >> 4) <= 7 && ((data[0] << 8) | data[1]) % 31 == 0;
}

bool inflateAuto(const uint8_t* data, size_t size, size_t maxOutput, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    int windowBits;
    if (looksLikeGzip(data, size)) {
        // Adding 16 tells zlib to expect a gzip header and trailer in place of its own.
        windowBits = 16 + MAX_WBITS;
    } else if (looksLikeZlib(data, size)) {
        windowBits = MAX_WBITS;
    } else {
        error = "data is neither gzip nor zlib compressed";
        return false;
    }

    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK) {
        error = "cannot start inflating";
        return false;
    }
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
    std::array<uint8_t, 16384> chunk;
    int rc = Z_OK;
    while (rc == Z_OK) {
        // The same chunk is offered afresh each round, so its bytes must be copied to out before
        // the next call.
        zs.next_out = chunk.data();
        zs.avail_out = uInt(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t produced = chunk.size() - zs.avail_out;
        // Tested before the copy, so a small input that expands enormously cannot push out beyond
        // maxOutput.
        if (out.size() + produced > maxOutput) {
            inflateEnd(&zs);
            error = "inflated data is larger than " + std::to_string(maxOutput) + " bytes";
            return false;
        }
        out.insert(out.end(), chunk.data(), chunk.data() + produced);
    }
    // inflate answers Z_BUF_ERROR once the input runs out before the end of the stream.
    std::string why = zs.msg ? std::string(": ") + zs.msg : "";
    // This comes after the message is copied, since the stream must not be used for it once it has
    // been ended.
    inflateEnd(&zs);
    // Only a stream that reached its end mark counts as whole. Input after that mark is not looked
    // at.
    if (rc != Z_STREAM_END) {
        error = rc == Z_BUF_ERROR ? "compressed data ends early" : "compressed data is damaged" + why;
        out.clear();
        return false;
    }
    return true;
}

}  // namespace eng::detail
