#pragma once
// Writers for the compact text notation of quote records and price histories: numbers with
// letters for decimal points and zero runs, multi-value payloads with folded separators,
// and the fixed-width time field.
#include <span>
#include <string>
#include <string_view>

namespace velq::sim {

// Appends `value` rounded to `decimals` (0..9) in the compact number notation:
// "12N" = 12000, "3E" = 3.5, "1M5" = 1.05, "7K1" = 7.0001. Never emits lower-case letters
// or the separator letters Q..Z, so it can sit inside any field payload.
void AppendWireNumber(std::string& out, double value, int decimals = 4);
std::string WireNumber(double value, int decimals = 4);

// Joins already encoded values with '|' and folds each "|<digit>" into 'Q'..'Z' and "|@" into
// '['; the reader's separator expansion turns the result back into the '|'-joined text.
std::string JoinMultiValue(std::span<const std::string> encoded_values);
// Folds separators of a '|'-joined text in place of JoinMultiValue.
std::string FoldSeparators(std::string_view joined);

// Builds a multi-value payload without intermediate strings.
class MultiValueWriter {
public:
    void Add(double value, int decimals) {
        if (count_++ > 0)
            joined_.push_back('|');
        AppendWireNumber(joined_, value, decimals);
    }
    // Appends the folded payload and starts over.
    void AppendTo(std::string& out);

private:
    std::string joined_;
    int count_ = 0;
};

// Base-36 digit 0..35 -> '0'..'9','A'..'Z'; '0' outside the range.
char Base36Digit(int value);

// The 7-character time field: 'b', hour, minute, second as characters 64 + n, then year-2000,
// month and day as base-36 digits. Years outside 2000..2035 are clamped.
void AppendTimeField(std::string& out, int year, int month, int day, int hour, int minute,
                     int second);

// "yyyymmddhhnnss" and "yyyymmdd".
std::string StampText(int year, int month, int day, int hour, int minute, int second);
std::string DateText(int year, int month, int day);

} // namespace velq::sim
