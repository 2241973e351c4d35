/*
 * Formats numbers, multi-value payloads and date fields for the compact quote notation.
 * AppendWireNumber scales a value to an integer of `decimals` fraction digits. It writes the whole
 * part with trailing zero runs folded into letters, and the fraction with its leading zeros folded
 * into letters. MultiValueWriter and JoinMultiValue join such numbers with '|' and fold each
 * separator that precedes a digit or '@' into one character. The time field and the stamp texts
 * are built from clamped calendar parts.
 */
#include "wire_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velq::sim {

namespace {

// Fills buf backwards, then appends it most significant digit first; 24 bytes exceed the 20 digits
// of any uint64.
void AppendDigits(std::string& out, std::uint64_t v) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        out.push_back(buf[--n]);
}

// Always writes two digits, the tens and units of v: 7 gives "07" and 123 gives "23".
void AppendTwo(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

} // namespace

void AppendWireNumber(std::string& out, double value, int decimals) {
    decimals = std::clamp(decimals, 0, 9);
    // Non-finite or huge values become "0" instead of overflowing the uint64 conversion below.
    if (!std::isfinite(value) || std::fabs(value) >= 9e15) {
        out.push_back('0');
        return;
    }
    static constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    const std::uint64_t scale = kPow10[decimals];
    const double scaled = std::round(std::fabs(value) * static_cast<double>(scale));
    // A second guard: with 9 decimals, values from about 9e9 upward scale past what the conversion
    // can hold.
    if (scaled >= 9e18) {
        out.push_back('0');
        return;
    }
    const auto units = static_cast<std::uint64_t>(scaled);
    // A value that rounds to zero at this precision prints as "0" without a sign; -0.00004 with 4
    // decimals gives "0".
    if (units == 0) {
        out.push_back('0');
        return;
    }
    if (value < 0)
        out.push_back('-');
    // For example, 1.05 with 4 decimals gives units 10500, so whole is 1 and frac is 500.
    std::uint64_t whole = units / scale;
    std::uint64_t frac = units % scale;

    // Integer part: trailing zeros folded into N (000) and P (00).
    if (whole == 0) {
        out.push_back('0');
    } else {
        int zeros = 0;
        // For whole 12000 this leaves zeros 3 and whole 12, giving "12N". 1200 gives "12P". 120
        // gives "120", because a single zero is written as itself.
        while (whole % 10 == 0) {
            whole /= 10;
            ++zeros;
        }
        AppendDigits(out, whole);
        for (int i = 0; i < zeros / 3; ++i)
            out.push_back('N');
        if (zeros % 3 == 2)
            out.push_back('P');
        else if (zeros % 3 == 1)
            out.push_back('0');
    }
    if (frac == 0)
        return;

    // Fraction digits without trailing zeros; leading zeros folded into M, L, K.
    char digits[10];
    // digits holds frac padded to exactly `decimals` places, so 500 with 4 decimals becomes
    // "0500". n then drops the trailing zeros, leaving "05", which the M branch turns into "1M5".
    int n = decimals;
    for (int i = decimals - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    while (n > 0 && digits[n - 1] == '0')
        --n;
    int lead = 0;
    while (lead < n && digits[lead] == '0')
        ++lead;
    int pos = 0;
    // With no leading zero, the first fraction digit (never 0 here) becomes a letter in place of
    // the point, from 'A' for 1 to 'I' for 9. So 3.5 gives "3E".
    if (lead == 0) {
        out.push_back(static_cast<char>('A' + (digits[0] - '1')));
        pos = 1;
    } else if (lead == 1) {
        out.push_back('M');
        pos = 1;
    } else if (lead == 2) {
        out.push_back('L');
        pos = 2;
    } else {
        // K stands for the point and three zeros, so 7.0001 gives "7K1". With 9 decimals, 0.00001
        // has four leading zeros and gives "0K01".
        out.push_back('K'); // further zeros follow as plain digits
        pos = 3;
    }
    for (int i = pos; i < n; ++i)
        out.push_back(digits[i]);
}

std::string WireNumber(double value, int decimals) {
    std::string s;
    AppendWireNumber(s, value, decimals);
    return s;
}

// For example, "12|3E|@x" becomes "12T3E[x". A '|' before any other character, or at the very end,
// is kept as it is.
std::string FoldSeparators(std::string_view joined) {
    std::string out;
    out.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const char c = joined[i];
        if (c == '|' && i + 1 < joined.size()) {
            const char next = joined[i + 1];
            if (next >= '0' && next <= '9') {
                out.push_back(static_cast<char>('Q' + (next - '0')));
                ++i;
                continue;
            }
            if (next == '@') {
                out.push_back('[');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

// Folds exactly as FoldSeparators does, but straight into `out`. Clearing afterwards lets one
// writer build several payloads in turn, and resetting the count keeps the next Add from starting
// with '|'.
void MultiValueWriter::AppendTo(std::string& out) {
    for (std::size_t i = 0; i < joined_.size(); ++i) {
        const char c = joined_[i];
        if (c == '|' && i + 1 < joined_.size()) {
            const char next = joined_[i + 1];
            if (next >= '0' && next <= '9') {
                out.push_back(static_cast<char>('Q' + (next - '0')));
                ++i;
                continue;
            }
            if (next == '@') {
                out.push_back('[');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    joined_.clear();
    count_ = 0;
}

// No values give an empty string. An empty element still gets its separator, so {"1", "", "2"}
// joins to "1||2" and folds to "1|S".
std::string JoinMultiValue(std::span<const std::string> encoded_values) {
    std::string joined;
    for (std::size_t i = 0; i < encoded_values.size(); ++i) {
        if (i > 0)
            joined.push_back('|');
        joined += encoded_values[i];
    }
    return FoldSeparators(joined);
}

char Base36Digit(int value) {
    if (value < 0 || value > 35)
        return '0';
    return value < 10 ? static_cast<char>('0' + value) : static_cast<char>('A' + value - 10);
}

void AppendTimeField(std::string& out, int year, int month, int day, int hour, int minute,
                     int second) {
    out.push_back('b');
    // Hour, minute and second each become one character 64 + n; 9:05:30 gives 'I', 'E' and '^'.
    out.push_back(static_cast<char>(64 + std::clamp(hour, 0, 23)));
    out.push_back(static_cast<char>(64 + std::clamp(minute, 0, 59)));
    out.push_back(static_cast<char>(64 + std::clamp(second, 0, 59)));
    // Year 2024 becomes 24, base-36 'O'. Month and day are only clamped to 1..12 and 1..31; the
    // month's real length is not checked.
    out.push_back(Base36Digit(std::clamp(year - 2000, 0, 35)));
    out.push_back(Base36Digit(std::clamp(month, 1, 12)));
    out.push_back(Base36Digit(std::clamp(day, 1, 31)));
}

std::string StampText(int year, int month, int day, int hour, int minute, int second) {
    // Hour, minute and second are not clamped; AppendTwo keeps only their last two digits.
    std::string s = DateText(year, month, day);
    AppendTwo(s, hour);
    AppendTwo(s, minute);
    AppendTwo(s, second);
    return s;
}

std::string DateText(int year, int month, int day) {
    std::string s;
    // The year is clamped to 0..9999 and left-padded to four digits, so 987 gives "0987".
    AppendDigits(s, static_cast<std::uint64_t>(std::clamp(year, 0, 9999)));
    while (s.size() < 4)
        s.insert(s.begin(), '0');
    AppendTwo(s, month);
    AppendTwo(s, day);
    return s;
}

} // namespace velq::sim
