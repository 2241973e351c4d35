#pragma once
// The service's compact notation for numbers and multi-value payloads.
//
// Numbers: each character is rewritten ('@' -> ".0", 'A'..'I' -> ".1".. ".9", 'K' -> ".000",
// 'L' -> ".00", 'M' -> ".0", 'N' -> "000", 'P' -> "00", anything else stays) and the result is
// read with '.' as the decimal separator, never through the C locale.
// Multi-value payloads: 'Q'..'Z' stand for '|' followed by '0'..'9', '[' for "|@"; the values
// are the pieces between the bars.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velq {

enum class WireNumberStatus : std::uint8_t {
    Ok,         // a number
    Unreadable, // empty or not a number: reads as 0
    Overlong,   // longer than any sensible number once rewritten: the caller drops the field
};

struct WireNumber {
    double value = 0;
    // For the common shape (unsigned, at most 15 digits) the exact decimal form as well:
    // value == digits / 10^decimals. decimals is -1 when it is not known.
    std::uint64_t digits = 0;
    int decimals = -1;
    WireNumberStatus status = WireNumberStatus::Unreadable;
};

// Longest rewritten text that is still read as a number.
inline constexpr std::size_t kMaxWireNumberText = 40;

// Reads the wire characters `lead` ('\0' for none: the character a separator letter brought)
// and `payload`. Inline: it runs for nearly every quote field.
inline WireNumber ReadWireNumber(std::string_view payload, char lead = '\0');

// 0 for empty, unreadable and overlong payloads.
double NumberFromWire(std::string_view payload);

// The rewritten text itself (for logs and tests).
std::string RewriteWireNumber(std::string_view payload);

// Expands the separator letters of a multi-value payload ("12Q5" -> "12|05").
std::string ExpandSeparators(std::string_view payload);

// One value of a multi-value payload without building the expanded text: `lead` is the
// character a separator letter brought ('0'..'9', '@', or '\0'), `rest` the wire text after it.
struct WireValue {
    char lead = '\0';
    std::string_view rest;
};

// Cuts `payload` into values; stores at most `capacity` of them and returns how many there are.
std::size_t SplitWireValues(std::string_view payload, WireValue* out, std::size_t capacity);

// Base-36 digit ('0'..'9', 'A'..'Z'); -1 for anything else.
constexpr int Base36Digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

namespace detail {

inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// What each wire character adds to a number read in one pass: the mantissa is multiplied by
// `mult` and `add` added; `len` digits are appended, after a decimal point when `point`.
struct CharStep {
    std::uint16_t mult = 0; // 0: not part of the common shape
    std::uint8_t add = 0;
    std::uint8_t len = 0;
    bool point = false;
};

constexpr std::array<CharStep, 256> MakeCharSteps() {
    std::array<CharStep, 256> t{};
    for (int d = 0; d <= 9; ++d)
        t['0' + d] = {10, static_cast<std::uint8_t>(d), 1, false};
    for (int d = 1; d <= 9; ++d)
        t['A' + d - 1] = {10, static_cast<std::uint8_t>(d), 1, true};
    t['@'] = {10, 0, 1, true};
    t['M'] = {10, 0, 1, true};
    t['L'] = {100, 0, 2, true};
    t['K'] = {1000, 0, 3, true};
    t['N'] = {1000, 0, 3, false};
    t['P'] = {100, 0, 2, false};
    return t;
}

inline constexpr std::array<CharStep, 256> kCharSteps = MakeCharSteps();

} // namespace detail

// Where ScanPlainNumber stopped, and whether the characters before were a number of the common
// shape: digits, at most one decimal letter, zero letters, 1 to 15 digits once rewritten (15
// digits always fit a double exactly).
struct PlainScan {
    const char* stop = nullptr;
    bool plain = false;
};

// Reads the common shape from `p` on, after the character `lead` a separator letter brought
// ('\0' for none), up to the first character that cannot belong to it (or `end`). Sets `out`
// when plain. Decoders use it to read a field's value and find the field's end in one pass.
[[gnu::always_inline]] inline PlainScan ScanPlainNumber(const char* p, const char* end, char lead,
                                                        WireNumber& out) {
    std::uint64_t mantissa = 0; // wraps only past 19 digits, which are refused below
    int digits = 0;
    int point_at = -1; // digits before the decimal point, once there is one
    if (lead != '\0') {
        // The lead is a digit or '@' (".0").
        const unsigned d = static_cast<unsigned char>(lead) - unsigned{'0'};
        if (d <= 9) {
            mantissa = d;
        } else if (lead == '@') {
            point_at = 0;
        } else {
            return {p, false};
        }
        digits = 1;
    }
    for (;;) {
        for (unsigned d; p < end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9;
             ++p) {
            mantissa = mantissa * 10 + d;
            ++digits;
        }
        if (p == end)
            break;
        // A letter of the notation, or the end of the value.
        const detail::CharStep& step = detail::kCharSteps[static_cast<unsigned char>(*p)];
        if (step.mult == 0)
            break;
        if (step.point) {
            if (point_at >= 0)
                return {p, false}; // a second decimal point
            point_at = digits;
        }
        mantissa = mantissa * step.mult + step.add;
        digits += step.len;
        ++p;
    }
    if (digits == 0 || digits > 15)
        return {p, false};
    out.digits = mantissa;
    out.decimals = point_at < 0 ? 0 : digits - point_at;
    // Below 10^15: the signed conversion is one instruction, the unsigned one is not. Whole
    // numbers divide by 1 too: a branch on it would be guessed wrong at every other field.
    out.value =
        static_cast<double>(static_cast<std::int64_t>(mantissa)) / detail::kPow10[out.decimals];
    out.status = WireNumberStatus::Ok;
    return {p, true};
}

namespace detail {

// Rewrites the text and reads it in full: signs, '.', long numbers, malformed ones.
WireNumber ReadWireNumberSlow(std::string_view payload, char lead);

} // namespace detail

inline WireNumber ReadWireNumber(std::string_view payload, char lead) {
    if (payload.size() <= 15) {
        WireNumber n;
        const char* end = payload.data() + payload.size();
        const PlainScan scan = ScanPlainNumber(payload.data(), end, lead, n);
        if (scan.plain && scan.stop == end)
            return n;
    }
    return detail::ReadWireNumberSlow(payload, lead);
}

} // namespace velq
