#pragma once
// What a cell shows, kept as a value until someone needs the text: quotes arrive far more often
// than a grid paints, so a cell keeps the value and writes its text when it is painted, and
// again only after the value has changed (QuoteFormatter::Format writes it).
#include <cstdint>
#include <string_view>

namespace velq {

enum class DisplayFormat : std::uint8_t {
    Empty,        // an empty cell
    Text,         // `text` as it stands
    Number,       // up to four decimals, grouped, trailing zeros dropped; 0 shows nothing
    Percent,      // exactly two decimals, '+' unless negative
    SignedChange, // as Number with '+' when positive; 0 shows "0"
    Time,         // hh:mm:ss of `number`, a fraction of a day
    ShortDate,    // dd/mm/yy of `number` read as yyyymmdd
    LongDate,     // dd/mm/yyyy of `number` read as yyyymmdd
};

struct DisplayValue {
    double number = 0;
    // Text only; it lives as long as what it was taken from (for a decoded update: the sink call).
    std::string_view text;
    // Number: >= 0 when `number` is the nearest double to a decimal of at most 15 digits with
    // this many decimals (the wire's own form), which formats without rounding work.
    std::int8_t decimals = -1;
    DisplayFormat format = DisplayFormat::Empty;

    static DisplayValue Of(DisplayFormat format, double number) {
        DisplayValue v;
        v.format = format;
        v.number = number;
        return v;
    }
    static DisplayValue OfText(std::string_view text) {
        DisplayValue v;
        v.format = DisplayFormat::Text;
        v.text = text;
        return v;
    }
    // A number, with the decimals of its exact decimal form when known (see `decimals`).
    static DisplayValue OfNumber(double number, int decimals = -1) {
        DisplayValue v;
        v.format = DisplayFormat::Number;
        v.number = number;
        v.decimals = static_cast<std::int8_t>(decimals);
        return v;
    }
    static DisplayValue OfDate(DisplayFormat format, int year, int month, int day) {
        return Of(format, year * 10000 + month * 100 + day);
    }

    // The same text for any formatter: a cached text of `other` may be kept. Texts compare by
    // content.
    bool SameAs(const DisplayValue& other) const {
        if (format != other.format)
            return false;
        switch (format) {
        case DisplayFormat::Empty:
            return true;
        case DisplayFormat::Text:
            return text == other.text;
        default:
            // Equal numbers print alike, whatever decimal form came with them.
            return number == other.number;
        }
    }
};

} // namespace velq
