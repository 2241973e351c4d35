/*
 * Wraps std::from_chars and std::to_chars, which ignore the locale. The parsers add the rules
 * from_chars lacks: a leading '+', the whole text consumed, and finite results only. FormatFixed
 * rounds the shortest scientific form digit by digit instead of rounding the binary value.
 */
#include "base/numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace velq {
namespace {

// Strips one leading '+'; a sign after it (as in "+-1") is not a number.
bool StripPlus(std::string_view& text) {
    // from_chars accepts a leading '-' but not '+', so the '+' is taken off here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return false;
    }
    return true;
}

} // namespace

std::optional<double> ParseDouble(std::string_view text) {
    if (!StripPlus(text) || text.empty())
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Trailing characters, out-of-range results, and "inf" or "nan" (which general format accepts)
    // are all refused.
    if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseInt(std::string_view text) {
    if (!StripPlus(text) || text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string FormatDouble(double value) {
    char buffer[64];
    // Without a precision, to_chars gives the shortest form that reads back exactly.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatFixed(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 30)
        decimals = 30;
    if (!std::isfinite(value))
        return FormatDouble(value);

    // Round the shortest decimal form, not the binary value, so 2.675 gives "2.68" as a
    // user reading "2.675" expects.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = sci.front() == '-';
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, e_pos - (negative ? 1 : 0))) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    // from_chars rejects a '+' sign, so the '+' of "e+02" is skipped; a '-' is read as usual.
    std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0),
                    sci.data() + sci.size(), exponent);

    // value = 0.d1d2d3... * 10^(exponent + 1); `point` digits stand before the decimal point.
    int point = exponent + 1;
    // Digits kept: those before the point plus `decimals` after it.
    const int keep = point + decimals;
    // Here every digit lies beyond the wanted decimals: 0.001 with 1 decimal has point -2 and keep
    // -1, and prints "0.0".
    if (keep < 0) {
        digits = "0";
        point = 1;
    } else if (static_cast<int>(digits.size()) > keep) {
        const auto cut = static_cast<std::size_t>(keep);
        const bool round_up = digits[cut] >= '5';
        digits.resize(cut);
        if (round_up) {
            // The carry runs through nines: 9.96 with 1 decimal cuts "996" to "99", both become 0
            // and a leading '1' is added, so "100" with point 2 prints "10.0".
            std::size_t i = cut;
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i > 0) {
                ++digits[i - 1];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    // Numbers below 1 get leading zeros so that one digit stands before the point; 0.4 with 0
    // decimals cuts to "" and becomes "0".
    if (point <= 0) {
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const auto wanted = static_cast<std::size_t>(point + decimals);
    if (digits.size() < wanted)
        digits.append(wanted - digits.size(), '0');

    std::string out;
    // A value that rounds to zero loses its sign: -0.001 with 2 decimals prints "0.00", not
    // "-0.00".
    const bool all_zero = digits.find_first_not_of('0') == std::string::npos;
    if (negative && !all_zero)
        out += '-';
    out.append(digits, 0, static_cast<std::size_t>(point));
    if (decimals > 0) {
        out += '.';
        out.append(digits, static_cast<std::size_t>(point), static_cast<std::size_t>(decimals));
    }
    return out;
}

std::string FormatInt(std::int64_t value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace velq
