#pragma once
// Display texts of quote values. One object holds the separators the user's system asks for;
// wire numbers never go through it.
#include "quotes/display_value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velq {

// Upper bound of every text the formatter writes (huge magnitudes fall back to exponent form).
inline constexpr std::size_t kMaxDisplayText = 64;

class QuoteFormatter {
public:
    // `thousands` '\0' means no grouping. Separators are single bytes of the program's 8-bit text.
    explicit QuoteFormatter(char decimal = '.', char thousands = '\0')
        : decimal_(decimal), thousands_(thousands) {}

    char DecimalSeparator() const { return decimal_; }
    char ThousandsSeparator() const { return thousands_; }

    // The functions below take `out` with room for kMaxDisplayText bytes (bytes past the text
    // may be overwritten) and return the length of the text.

    // The text of a display value: a Text value's own text, anything else written at `out`.
    std::string_view Format(const DisplayValue& value, char* out) const;

    // Up to four decimals, trailing zeros and a trailing separator dropped, grouped; 0 -> "".
    std::size_t Number(double value, char* out) const;
    // Exactly two decimals with a leading '+' unless negative ("+1.55", "-0.40").
    std::size_t Percent(double value, char* out) const;
    // Number of a value known to equal digits / 10^decimals exactly (decimals < 0: unknown);
    // skips the rounding work for the values the wire carries.
    std::size_t Number(double value, std::uint64_t digits, int decimals, char* out) const;
    // Like Number with a leading '+' when positive; 0 -> "0".
    std::size_t SignedChange(double value, char* out) const;

    // hh:mm:ss of a time of day given as a fraction of a day.
    static std::size_t Time(double day_fraction, char* out);
    // dd/mm/yy and dd/mm/yyyy.
    static std::size_t ShortDate(int year, int month, int day, char* out);
    static std::size_t LongDate(int year, int month, int day, char* out);

    std::string Number(double value) const;
    std::string Percent(double value) const;
    std::string SignedChange(double value) const;

private:
    enum class Plus { Never, UnlessNegative, WhenPositive };
    std::size_t Fixed(double value, int decimals, bool trim, Plus plus, bool group,
                      char* out) const;
    // Sign ('\0' for none), integer digits (grouped when asked), separator and fraction digits;
    // both digit runs have a word of readable room after them.
    std::size_t Compose(char sign, const char* int_digits, std::size_t int_len, const char* frac,
                        std::size_t frac_len, bool group, char* out) const;

    char decimal_;
    char thousands_;
};

} // namespace velq
