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

enum class WireNumberStatus {
    Ok,         // a number
    Unreadable, // empty or not a number: reads as 0
    Overlong,   // longer than any sensible number once rewritten: the caller drops the field
};

struct WireNumber {
    double value = 0;
    WireNumberStatus status = WireNumberStatus::Unreadable;
    // For the common shape (unsigned, at most 15 digits) the exact decimal form as well:
    // value == digits / 10^decimals. decimals is -1 when it is not known.
    std::uint64_t digits = 0;
    int decimals = -1;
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

// The common shape (digits, at most one decimal letter, zero letters, at most 15 digits) read
// into an exact mantissa with few branches; anything else goes to the general path.
class PlainNumberReader {
public:
    bool Take(char c) {
        const CharStep& step = kCharSteps[static_cast<unsigned char>(c)];
        if (step.mult == 0)
            return false;
        if (step.point) {
            if (decimals_ >= 0)
                return false; // a second decimal point
            decimals_ = 0;
        }
        mantissa_ = mantissa_ * step.mult + step.add;
        digits_ += step.len;
        decimals_ += decimals_ >= 0 ? step.len : 0;
        return true;
    }

    bool Result(WireNumber& out) const {
        if (digits_ == 0 || digits_ > 15) // 15 digits always fit a double exactly
            return false;
        out.digits = mantissa_;
        out.decimals = decimals_ < 0 ? 0 : decimals_;
        out.value = static_cast<double>(mantissa_);
        if (out.decimals > 0) // volumes and counts are whole: no divide for them
            out.value /= kPow10[out.decimals];
        out.status = WireNumberStatus::Ok;
        return true;
    }

private:
    std::uint64_t mantissa_ = 0;
    int digits_ = 0;
    int decimals_ = -1; // -1 until the decimal point
};

// Rewrites the text and reads it in full: signs, '.', long numbers, malformed ones.
WireNumber ReadWireNumberSlow(std::string_view payload, char lead);

} // namespace detail

inline WireNumber ReadWireNumber(std::string_view payload, char lead) {
    if (payload.size() <= 15) {
        detail::PlainNumberReader reader;
        bool plain = lead == '\0' || reader.Take(lead);
        for (std::size_t i = 0; plain && i < payload.size(); ++i)
            plain = reader.Take(payload[i]);
        WireNumber n;
        if (plain && reader.Result(n))
            return n;
    }
    return detail::ReadWireNumberSlow(payload, lead);
}

} // namespace velq
