// The floating-point from_chars and to_chars the browser build takes from
// platform/web/compat/libcxx_compat.h, against a table that the host's own standard library
// passes too (check-compat.sh runs it both ways). Prints each failure and "N passed, N failed".
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace {

int passed = 0, failed = 0;

// Counts a failure and carries on, so one run reports every mismatch; main turns the shared
// counter into the exit code.
void expect(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL %s\n", what.c_str());
    }
}

// For an out-of-range row, `used` still covers the whole matched number: 1e400 takes 5 characters
// although nothing is stored.
struct ReadCase {
    const char* text;
    std::chars_format fmt;
    int used;  // characters taken; 0 with invalid_argument
    std::errc ec;
    double value;  // when ec is ok; NaN stands for any NaN
};

const char* name(std::chars_format f) {
    switch (f) {
        case std::chars_format::fixed: return "fixed";
        case std::chars_format::scientific: return "scientific";
        case std::chars_format::hex: return "hex";
        default: return "general";
    }
}

constexpr auto G = std::chars_format::general, F = std::chars_format::fixed, S = std::chars_format::scientific,
               H = std::chars_format::hex;
// A value-initialised errc is zero, which is what both functions return on success.
const std::errc OK{}, BAD = std::errc::invalid_argument, RANGE = std::errc::result_out_of_range;

const ReadCase kReads[] = {
    {"7.1", G, 3, OK, 7.1},
    {"0.016666666666666666", G, 20, OK, 0.016666666666666666},
    {"-240", G, 4, OK, -240},
    {"362", F, 3, OK, 362},
    {"1e3", G, 3, OK, 1000},
    {"1e3", F, 1, OK, 1},  // fixed takes no exponent
    {"1e3", S, 3, OK, 1000},
    {"13", S, 0, BAD, 0},  // scientific needs one
    {"1e", G, 1, OK, 1},
    {"1e+", G, 1, OK, 1},
    {"2.5E-1", G, 6, OK, 0.25},
    {".5", G, 2, OK, 0.5},
    {"5.", G, 2, OK, 5},
    {".", G, 0, BAD, 0},
    {"", G, 0, BAD, 0},
    {"-", G, 0, BAD, 0},
    {"+1", G, 0, BAD, 0},  // no plus sign
    {" 1", G, 0, BAD, 0},  // no leading space
    {"12abc", G, 2, OK, 12},
    {"0x10", G, 1, OK, 0},  // hexadecimal only when asked
    {"1p4", H, 3, OK, 16},
    {"-a.8", H, 4, OK, -10.5},
    {"inf", G, 3, OK, INFINITY},
    {"-Infinity", G, 9, OK, -INFINITY},
    {"infinit", G, 3, OK, INFINITY},
    {"nan", G, 3, OK, NAN},
    {"nan(1a_b)", G, 9, OK, NAN},
    {"nan(", G, 3, OK, NAN},
    {"1e400", G, 5, RANGE, 0},
    {"-1e400", G, 6, RANGE, 0},
    {"1e-400", G, 6, RANGE, 0},
    {"4.9406564584124654e-324", G, 23, OK, 4.9406564584124654e-324},
    {"1.7976931348623157e308", G, 22, OK, 1.7976931348623157e308},
};

void checkReads() {
    for (const ReadCase& c : kReads) {
        // A marker that no row expects as its result, so the error rows can show that from_chars
        // left the variable untouched.
        double v = -12345.0;
        const char* end = c.text + std::strlen(c.text);
        const std::from_chars_result r = std::from_chars(c.text, end, v, c.fmt);
        const std::string what = std::string("from_chars(\"") + c.text + "\", " + name(c.fmt) + ")";
        expect(r.ec == c.ec, what + " error");
        expect(r.ptr == c.text + c.used, what + " took " + std::to_string(r.ptr - c.text));
        if (c.ec != OK) {
            expect(v == -12345.0, what + " stored a value");
        } else if (std::isnan(c.value)) {
            // NaN never equals itself and has many bit patterns, so only its kind is checked.
            expect(std::isnan(v), what + " value");
        } else {
            // Comparing bits demands the exactly rounded double and would also tell -0.0 from 0.0,
            // which == does not.
            expect(std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(c.value), what + " value");
        }
    }
    float f = 0;
    const char* t = "0.1";
    const auto r = std::from_chars(t, t + 3, f);
    expect(r.ec == OK && f == 0.1f, "from_chars float 0.1");
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the float overload must
    // report the range error and leave g at 2.
    const char* big = "1e39";
    float g = 2;
    expect(std::from_chars(big, big + 4, g).ec == RANGE && g == 2, "from_chars float out of range");
}

struct WriteCase {
    double value;
    std::chars_format fmt;
    int precision;
    const char* text;
};

// The rows pin down rounding. 77.25 is an exact tie and goes to the even digit, 77.2, while the
// double nearest 0.0005 lies slightly above it and so rounds up to 0.001. In hex, 10.5 is 1.3125 ×
// 8, and 0.3125 is 5/16, hence 1.50p+3.
const WriteCase kWrites[] = {
    {240.0, F, 3, "240.000"}, {-0.0005, F, 3, "-0.001"}, {0.0005, F, 3, "0.001"},
    {77.25, F, 1, "77.2"},    {1.0 / 3, F, 3, "0.333"},  {1e21, F, 0, "1000000000000000000000"},
    {1500, S, 2, "1.50e+03"}, {0.1, G, 3, "0.1"},        {10.5, H, 2, "1.50p+3"},
};

void checkWrites() {
    for (const WriteCase& c : kWrites) {
        // The longest expected text, 1e21 in fixed form, has 22 characters, so 64 leaves ample
        // room.
        char buf[64];
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, c.value, c.fmt, c.precision);
        // to_chars writes no terminating zero, so the end of the text comes from r.ptr.
        const std::string got(buf, r.ptr);
        expect(r.ec == OK && got == c.text, std::string("to_chars ") + c.text + ": " + got);
    }
    // The full text, 12345.000, needs 9 characters, so 4 must give value_too_large.
    char tiny[4];
    expect(std::to_chars(tiny, tiny + sizeof tiny, 12345.0, F, 3).ec == std::errc::value_too_large,
           "to_chars into too small a buffer");
}

}  // namespace

int main() {
    checkReads();
    checkWrites();
    std::printf("%d passed, %d failed\n", passed, failed);
    // A nonzero exit code lets the calling script notice a failure without reading the output.
    return failed ? 1 : 0;
}
