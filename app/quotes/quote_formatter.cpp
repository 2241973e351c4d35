#include "quotes/quote_formatter.h"

#include "base/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velq {
namespace {

constexpr double kScale[] = {1, 10, 100, 1000, 10000};

// Magnitudes from here on are written in exponent form: grouping 300 digits helps nobody.
constexpr double kHugeValue = 1e18;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits are written backwards into a small buffer that ends kDigitEnd bytes in, so that
// CopyShort may read whole words past them.
constexpr std::size_t kDigitEnd = 24;
constexpr std::size_t kDigitRoom = kDigitEnd + 8;

// The decimal digits of v, written backwards to end at `end`; returns where they start.
char* DigitsBackward(std::uint64_t v, char* end) {
    while (v >= 100) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + pair, 2);
    }
    if (v >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + v * 2, 2);
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

// Copies n bytes eight at a time: the source has a word of room after them, and the output
// its kMaxDisplayText bytes, so short texts need no library call.
void CopyShort(char* out, const char* from, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 8)
        std::memcpy(out + i, from + i, 8);
}

void TwoDigits(int v, char* out) {
    out[0] = static_cast<char>('0' + (v / 10) % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

} // namespace

std::size_t QuoteFormatter::Compose(char sign, const char* int_digits, std::size_t int_len,
                                    const char* frac, std::size_t frac_len, bool group,
                                    char* out) const {
    std::size_t pos = 0;
    if (sign != '\0')
        out[pos++] = sign;
    if (!group || thousands_ == '\0' || int_len <= 3) {
        CopyShort(out + pos, int_digits, int_len);
        pos += int_len;
    } else {
        std::size_t first = int_len % 3;
        if (first == 0)
            first = 3;
        CopyShort(out + pos, int_digits, first);
        pos += first;
        for (std::size_t i = first; i < int_len; i += 3) {
            out[pos++] = thousands_;
            CopyShort(out + pos, int_digits + i, 3);
            pos += 3;
        }
    }
    if (frac_len > 0) {
        out[pos++] = decimal_;
        CopyShort(out + pos, frac, frac_len);
        pos += frac_len;
    }
    return pos;
}

// Integer and fraction digits of |value| rounded to `decimals`, then sign, grouping, separator.
std::size_t QuoteFormatter::Fixed(double value, int decimals, bool trim, Plus plus, bool group,
                                  char* out) const {
    if (!std::isfinite(value))
        return 0;
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    if (magnitude >= kHugeValue) {
        std::size_t pos = 0;
        const std::string text = FormatDouble(value);
        if (!negative && plus != Plus::Never)
            out[pos++] = '+';
        std::memcpy(out + pos, text.data(), text.size());
        return pos + text.size();
    }

    // The digits of the rounded value, the last `decimals` of them after the point.
    char buf[kDigitRoom] = {};
    char* const end = buf + kDigitEnd;
    char* start = nullptr;
    const auto frac_digits = static_cast<std::size_t>(decimals);
    const double scaled = magnitude * kScale[decimals];
    // Truncation instead of floor(): no library call on the hot path (and through a signed
    // integer, which is one instruction).
    const std::int64_t below = scaled < 1e15 ? static_cast<std::int64_t>(scaled) : 0;
    const double rest = scaled - static_cast<double>(below);
    if (scaled < 1e15 && std::fabs(rest - 0.5) > 1e-6) {
        // Not near a tie: the binary product rounds the same way as the decimal value.
        start = DigitsBackward(static_cast<std::uint64_t>(below + (rest > 0.5 ? 1 : 0)), end);
        while (static_cast<std::size_t>(end - start) < frac_digits + 1)
            *--start = '0';
    } else {
        // Ties and large values: round the shortest decimal form, as a reader of it expects.
        const std::string text = FormatFixed(magnitude, decimals);
        const std::size_t point = decimals > 0 ? text.find('.') : text.size();
        start = end - frac_digits - point;
        std::memcpy(start, text.data(), point);
        std::memcpy(end - frac_digits, text.data() + point + 1, frac_digits);
    }
    const std::size_t int_len = static_cast<std::size_t>(end - start) - frac_digits;
    const char* const frac = end - frac_digits;

    std::size_t frac_len = frac_digits;
    if (trim) {
        while (frac_len > 0 && frac[frac_len - 1] == '0')
            --frac_len;
    }
    // A value that rounds to nothing carries no minus sign.
    bool zero = int_len == 1 && start[0] == '0';
    for (std::size_t i = 0; zero && i < frac_digits; ++i)
        zero = frac[i] == '0';
    char sign = '\0';
    if (negative && !zero)
        sign = '-';
    else if ((plus == Plus::UnlessNegative) || (plus == Plus::WhenPositive && !zero))
        sign = '+';
    return Compose(sign, start, int_len, frac, frac_len, group, out);
}

std::size_t QuoteFormatter::Number(double value, char* out) const {
    if (value == 0)
        return 0;
    return Fixed(value, 4, true, Plus::Never, true, out);
}

std::size_t QuoteFormatter::Number(double value, std::uint64_t digits, int decimals,
                                   char* out) const {
    if (decimals < 0 || decimals > 4 || digits >= 1'000'000'000'000'000ull)
        return Number(value, out);
    if (digits == 0)
        return 0;
    while (decimals > 0 && digits % 10 == 0) {
        digits /= 10;
        --decimals;
    }
    const auto frac_len = static_cast<std::size_t>(decimals);
    char buf[kDigitRoom] = {};
    char* const end = buf + kDigitEnd;
    char* start = DigitsBackward(digits, end);
    while (static_cast<std::size_t>(end - start) < frac_len + 1)
        *--start = '0'; // 0.05: a zero before the point and after it
    const std::size_t int_len = static_cast<std::size_t>(end - start) - frac_len;
    return Compose('\0', start, int_len, end - frac_len, frac_len, true, out);
}

std::string_view QuoteFormatter::Format(const DisplayValue& v, char* out) const {
    std::size_t len = 0;
    switch (v.format) {
    case DisplayFormat::Empty:
        return {};
    case DisplayFormat::Text:
        return v.text;
    case DisplayFormat::Number: {
        // The decimal form back from the double: exact below 10^15 digits (the error of the
        // division and of this product stays under a quarter unit).
        const double scaled = v.decimals >= 0 && v.decimals <= 4 && v.number >= 0
                                  ? v.number * kScale[v.decimals]
                                  : -1;
        len = scaled >= 0 && scaled < 1e15
                  ? Number(v.number, static_cast<std::uint64_t>(scaled + 0.5), v.decimals, out)
                  : Number(v.number, out);
        break;
    }
    case DisplayFormat::Percent:
        len = Percent(v.number, out);
        break;
    case DisplayFormat::SignedChange:
        len = SignedChange(v.number, out);
        break;
    case DisplayFormat::Time:
        len = Time(v.number, out);
        break;
    case DisplayFormat::ShortDate:
    case DisplayFormat::LongDate: {
        const auto packed = static_cast<int>(v.number); // yyyymmdd
        const int day = packed % 100;
        const int month = packed / 100 % 100;
        const int year = packed / 10000 % 10000;
        len = v.format == DisplayFormat::ShortDate ? ShortDate(year, month, day, out)
                                                   : LongDate(year, month, day, out);
        break;
    }
    }
    return {out, len};
}

std::size_t QuoteFormatter::Percent(double value, char* out) const {
    return Fixed(value, 2, false, Plus::UnlessNegative, false, out);
}

std::size_t QuoteFormatter::SignedChange(double value, char* out) const {
    return Fixed(value, 4, true, Plus::WhenPositive, true, out);
}

std::size_t QuoteFormatter::Time(double day_fraction, char* out) {
    double f = day_fraction - std::floor(day_fraction);
    if (!std::isfinite(f) || f < 0)
        f = 0;
    auto seconds = static_cast<long>(f * 86400.0 + 0.5);
    if (seconds >= 86400)
        seconds = 86399;
    TwoDigits(static_cast<int>(seconds / 3600), out);
    out[2] = ':';
    TwoDigits(static_cast<int>(seconds / 60 % 60), out + 3);
    out[5] = ':';
    TwoDigits(static_cast<int>(seconds % 60), out + 6);
    return 8;
}

std::size_t QuoteFormatter::ShortDate(int year, int month, int day, char* out) {
    TwoDigits(day, out);
    out[2] = '/';
    TwoDigits(month, out + 3);
    out[5] = '/';
    TwoDigits(year % 100, out + 6);
    return 8;
}

std::size_t QuoteFormatter::LongDate(int year, int month, int day, char* out) {
    TwoDigits(day, out);
    out[2] = '/';
    TwoDigits(month, out + 3);
    out[5] = '/';
    TwoDigits(year / 100, out + 6);
    TwoDigits(year % 100, out + 8);
    return 10;
}

std::string QuoteFormatter::Number(double value) const {
    char buf[kMaxDisplayText];
    return std::string(buf, Number(value, buf));
}

std::string QuoteFormatter::Percent(double value) const {
    char buf[kMaxDisplayText];
    return std::string(buf, Percent(value, buf));
}

std::string QuoteFormatter::SignedChange(double value) const {
    char buf[kMaxDisplayText];
    return std::string(buf, SignedChange(value, buf));
}

} // namespace velq
