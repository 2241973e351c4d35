/*
 * Reads a limit typed with either separator and writes one back for the dialog's field. The writer
 * drops grouping, so the reader gets its own text back without ambiguity.
 */
#include "alerts/alert_limit_text.h"

#include "base/ascii.h"
#include "base/numbers.h"

#include <algorithm>
#include <cmath>

namespace velq {

std::optional<double> ParseLimitText(std::string_view text, const AlertNumberStyle& style) {
    const std::string_view t = Trim(text);
    if (t.empty())
        return 0.0;
    const char decimal = style.decimal;
    // Without grouping in the style, the other of "." and "," still counts as one.
    const char group = style.thousands != '\0' ? style.thousands : (decimal == ',' ? '.' : ',');
    // With Italian separators, "1.234,5" has one ',' so every '.' is dropped and it reads
    // "1234.5". "1,2,3" has two ',' and fails. A lone grouping character with no decimal is taken
    // as the point, so "1.234" is 1.234.
    const auto decimals = std::count(t.begin(), t.end(), decimal);
    const auto groups = std::count(t.begin(), t.end(), group);
    if (decimals > 1)
        return std::nullopt;
    std::string plain;
    if (decimals == 1) {
        const std::size_t at = t.find(decimal);
        if (t.substr(at + 1).find(group) != std::string_view::npos)
            return std::nullopt; // grouping after the decimal separator
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] != group)
                plain.push_back(i == at ? '.' : t[i]);
    } else if (groups == 1) {
        // "1234.5" typed with the other separator: a decimal point.
        for (const char c : t)
            plain.push_back(c == group ? '.' : c);
    } else {
        for (const char c : t)
            if (c != group)
                plain.push_back(c);
    }
    // Text made only of grouping characters, such as "..", leaves nothing here, and a lone "-" has
    // no digits.
    if (plain == "-" || plain.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const char c = plain[i];
        // Each byte left must be a digit, the single '.', or a '-' in first place, so "1e5" or
        // "+3" are refused before ParseDouble sees them.
        if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0)))
            return std::nullopt;
    }
    const auto v = ParseDouble(plain);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return *v;
}

// "" for 0 matches ParseLimitText reading blank as 0; 1234.5 in Italian style comes out as
// "1234,5".
std::string LimitFieldText(double value, const AlertNumberStyle& style) {
    if (value == 0)
        return {};
    return FormatAlertNumber(value, 6, 0, AlertNumberStyle{style.decimal, '\0'});
}

} // namespace velq
