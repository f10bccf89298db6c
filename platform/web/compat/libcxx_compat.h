#pragma once
// Emscripten's libc++ (13) lacks C++17/20 pieces the engine uses: std::bit_cast, which clang
// has built in, and std::from_chars and std::to_chars (with a precision) for floating point,
// given here with the standard's rules (for reading: no leading space or '+', the longest
// match, hexadecimal only when asked, a value out of range reported, not stored) on top of
// the C library's correctly rounded strtod and printf.
// Every C++ file of the browser build sees this first.
#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace df_compat {

inline bool isDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// The end of `word` matched case-insensitively at p, or null.
inline const char* matchWord(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p) {
        if (p == last) return nullptr;
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != *word) return nullptr;
    }
    return p;
}

// The end of the longest number at `first` in the given format, or null when there is none.
inline const char* scanNumber(const char* first, const char* last, std::chars_format fmt) {
    const char* s = first;
    if (s < last && *s == '-') ++s;
    if (const char* e = matchWord(s, last, "inf")) {
        const char* longer = matchWord(s, last, "infinity");
        return longer ? longer : e;
    }
    if (const char* e = matchWord(s, last, "nan")) {
        if (e < last && *e == '(') {
            const char* q = e + 1;
            while (q < last && (isDigit(*q, true) || (*q >= 'g' && *q <= 'z') || (*q >= 'G' && *q <= 'Z') || *q == '_'))
                ++q;
            if (q < last && *q == ')') return q + 1;
        }
        return e;
    }
    const bool hex = fmt == std::chars_format::hex;
    bool digits = false;
    while (s < last && isDigit(*s, hex)) {
        ++s;
        digits = true;
    }
    if (s < last && *s == '.') {
        const char* d = s + 1;
        bool fraction = false;
        while (d < last && isDigit(*d, hex)) {
            ++d;
            fraction = true;
        }
        if (digits || fraction) {
            s = d;
            digits = true;
        }
    }
    if (!digits) return nullptr;
    const bool scientific = (unsigned(fmt) & unsigned(std::chars_format::scientific)) != 0;
    const bool fixed = (unsigned(fmt) & unsigned(std::chars_format::fixed)) != 0;
    const char mark = hex ? 'p' : 'e';
    if ((hex || scientific) && s < last && (*s == mark || *s == mark - 'a' + 'A')) {
        const char* e = s + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        const char* exponent = e;
        while (e < last && isDigit(*e, false)) ++e;
        if (e > exponent) return e;
        if (scientific && !fixed && !hex) return nullptr;
        return s;
    }
    if (scientific && !fixed && !hex) return nullptr;
    return s;
}

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value, std::chars_format fmt) {
    const char* end = scanNumber(first, last, fmt);
    if (!end) return {first, std::errc::invalid_argument};
    std::string text(first, end);
    if (fmt == std::chars_format::hex) {
        // strtod reads hexadecimal only after "0x", which from_chars never takes.
        const bool negative = text[0] == '-';
        text.insert(negative ? 1 : 0, "0x");
    }
    errno = 0;
    char* stop = nullptr;
    const long double v =
        std::is_same_v<T, float> ? std::strtof(text.c_str(), &stop) : std::strtod(text.c_str(), &stop);
    if (errno == ERANGE && (v == 0 || std::isinf(v))) return {end, std::errc::result_out_of_range};
    value = T(v);
    return {end, std::errc()};
}

inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format fmt, int precision) {
    const char* conversion = "%.*g";
    if (fmt == std::chars_format::fixed)
        conversion = "%.*f";
    else if (fmt == std::chars_format::scientific)
        conversion = "%.*e";
    else if (fmt == std::chars_format::hex)
        conversion = "%.*a";
    if (precision < 0) precision = 6;
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, conversion, precision, value);
    if (n < 0 || n >= int(sizeof buffer) || n > last - first) return {last, std::errc::value_too_large};
    // to_chars writes hexadecimal without the "0x" printf puts in front.
    const char* from = buffer;
    int length = n;
    if (fmt == std::chars_format::hex) {
        const bool negative = buffer[0] == '-';
        if (negative) *first++ = '-';
        from = buffer + (negative ? 3 : 2);
        length = n - (negative ? 3 : 2);
    }
    std::memcpy(first, from, size_t(length));
    return {first + length, std::errc()};
}

}  // namespace df_compat

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return df_compat::fromChars(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return df_compat::fromChars(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
    return df_compat::toChars(first, last, value, fmt, precision);
}
}  // namespace std
#endif
