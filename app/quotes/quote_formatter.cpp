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

std::size_t DigitCount(std::uint64_t v) {
    std::size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

std::size_t WriteUnsigned(std::uint64_t v, char* out) {
    const std::size_t len = DigitCount(v);
    char* p = out + len;
    while (v >= 100) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--p = kDigitPairs[v * 2 + 1];
        *--p = kDigitPairs[v * 2];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return len;
}

// Whole part and `Decimals` fraction digits of n / 10^Decimals; constant divisors keep the
// hardware divide off the hot path.
template <int Decimals>
std::size_t SplitScaled(std::uint64_t n, char* int_digits, char* frac_digits) {
    constexpr std::uint64_t scale = Decimals == 4 ? 10000 : 100;
    std::uint64_t frac = n % scale;
    for (int i = Decimals - 1; i >= 0; --i) {
        frac_digits[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return WriteUnsigned(n / scale, int_digits);
}

void TwoDigits(int v, char* out) {
    out[0] = static_cast<char>('0' + (v / 10) % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

} // namespace

// Integer and fraction digits of |value| rounded to `decimals`, then sign, grouping, separator.
std::size_t QuoteFormatter::Fixed(double value, int decimals, bool trim, Plus plus, bool group,
                                  char* out) const {
    if (!std::isfinite(value))
        return 0;
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    std::size_t pos = 0;
    if (magnitude >= kHugeValue) {
        const std::string text = FormatDouble(value);
        if (!negative && plus != Plus::Never)
            out[pos++] = '+';
        std::memcpy(out + pos, text.data(), text.size());
        return pos + text.size();
    }

    char int_digits[24];
    std::size_t int_len = 0;
    char frac_digits[8];
    const double scaled = magnitude * kScale[decimals];
    // Truncation instead of floor(): no library call on the hot path.
    const auto below = scaled < 1e15 ? static_cast<std::uint64_t>(scaled) : 0;
    const double rest = scaled - static_cast<double>(below);
    if (scaled < 1e15 && std::fabs(rest - 0.5) > 1e-6) {
        // Not near a tie: the binary product rounds the same way as the decimal value.
        const std::uint64_t n = below + (rest > 0.5 ? 1 : 0);
        int_len = decimals == 4 ? SplitScaled<4>(n, int_digits, frac_digits)
                                : SplitScaled<2>(n, int_digits, frac_digits);
    } else {
        // Ties and large values: round the shortest decimal form, as a reader of it expects.
        const std::string text = FormatFixed(magnitude, decimals);
        const std::size_t point = decimals > 0 ? text.find('.') : text.size();
        int_len = point;
        std::memcpy(int_digits, text.data(), int_len);
        for (int i = 0; i < decimals; ++i)
            frac_digits[i] = text[point + 1 + static_cast<std::size_t>(i)];
    }

    int frac_len = decimals;
    if (trim) {
        while (frac_len > 0 && frac_digits[frac_len - 1] == '0')
            --frac_len;
    }
    // A value that rounds to nothing carries no minus sign.
    bool zero = int_len == 1 && int_digits[0] == '0';
    for (int i = 0; zero && i < decimals; ++i)
        zero = frac_digits[i] == '0';
    if (negative && !zero)
        out[pos++] = '-';
    else if ((plus == Plus::UnlessNegative) || (plus == Plus::WhenPositive && !zero))
        out[pos++] = '+';

    for (std::size_t i = 0; i < int_len; ++i) {
        if (group && thousands_ != '\0' && i > 0 && (int_len - i) % 3 == 0)
            out[pos++] = thousands_;
        out[pos++] = int_digits[i];
    }
    if (frac_len > 0) {
        out[pos++] = decimal_;
        std::memcpy(out + pos, frac_digits, static_cast<std::size_t>(frac_len));
        pos += static_cast<std::size_t>(frac_len);
    }
    return pos;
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
    char all[24];
    const std::size_t len = WriteUnsigned(digits, all);
    const auto frac_len = static_cast<std::size_t>(decimals);
    std::size_t pos = 0;
    if (len <= frac_len) {
        out[pos++] = '0';
    } else {
        const std::size_t int_len = len - frac_len;
        if (thousands_ == '\0' || int_len <= 3) {
            std::memcpy(out, all, int_len);
            pos = int_len;
        } else {
            for (std::size_t i = 0; i < int_len; ++i) {
                if (i > 0 && (int_len - i) % 3 == 0)
                    out[pos++] = thousands_;
                out[pos++] = all[i];
            }
        }
    }
    if (frac_len > 0) {
        out[pos++] = decimal_;
        for (std::size_t i = len; i < frac_len; ++i)
            out[pos++] = '0';
        const std::size_t from = len > frac_len ? len - frac_len : 0;
        std::memcpy(out + pos, all + from, len - from);
        pos += len - from;
    }
    return pos;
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
