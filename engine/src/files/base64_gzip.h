#pragma once
// Text-safe and compressed wrappings that asset files put around binary data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::detail {

// Standard alphabet with '=' padding. ASCII whitespace is skipped (plists wrap long lines);
// any other stray character, misplaced padding or a dangling partial group is an error.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out, std::string& error);

// Inflates a gzip or zlib stream, told apart by its header. Output over maxOutput bytes,
// a damaged stream or one that ends early is an error.
bool inflateAuto(const uint8_t* data, size_t size, size_t maxOutput, std::vector<uint8_t>& out, std::string& error);

bool looksLikeGzip(const uint8_t* data, size_t size);
bool looksLikeZlib(const uint8_t* data, size_t size);

}  // namespace eng::detail
