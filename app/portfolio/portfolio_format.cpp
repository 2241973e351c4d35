/*
 * Turns portfolio numbers into display text using the style's decimal and thousands characters.
 * FormatAmount builds every figure, FormatChange adds a sign to gains, and StatusBarTexts composes
 * the status panels from an account's totals.
 */
#include "portfolio/portfolio_format.h"

#include "base/numbers.h"

namespace velq {

std::string FormatAmount(double value, int decimals, const PortfolioStyle& style, bool trim) {
    std::string fixed = FormatFixed(Finite(value), decimals);
    std::string sign;
    if (!fixed.empty() && fixed[0] == '-') {
        sign = "-";
        fixed.erase(0, 1);
    }
    const std::size_t dot = fixed.find('.');
    std::string int_part = fixed.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);
    // With trim, 2.5 at four decimals becomes "2,5" and 3 becomes "3", since the separator is
    // written only when decimals remain.
    if (trim) {
        while (!frac.empty() && frac.back() == '0')
            frac.pop_back();
    }
    // -0.001 at two decimals formats as "-0.00" and loses its sign here.
    if (sign == "-" && int_part.find_first_not_of('0') == std::string::npos &&
        frac.find_first_not_of('0') == std::string::npos)
        sign.clear(); // no "-0"
    std::string grouped;
    for (std::size_t i = 0; i < int_part.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits to its right, so
        // "1234567" becomes "1.234.567".
        if (i > 0 && style.thousands != '\0' && (int_part.size() - i) % 3 == 0)
            grouped.push_back(style.thousands);
        grouped.push_back(int_part[i]);
    }
    std::string out = sign + grouped;
    if (!frac.empty()) {
        out.push_back(style.decimal);
        out += frac;
    }
    return out;
}

std::string FormatChange(double value, const PortfolioStyle& style) {
    const std::string text = FormatAmount(value, 2, style);
    // A value too small to show, such as 0.001, gets no "+" because its text has no nonzero digit.
    return value > 0 && text.find_first_of("123456789") != std::string::npos ? "+" + text : text;
}

StatusTexts StatusBarTexts(const TTotaliConto& t, const PortfolioStyle& style) {
    StatusTexts s;
    s.capitale = "Capitale (\x80): " + FormatAmount(t.Capitale, 2, style);
    s.liquidita = "Liquidit\xE0 (\x80): " + FormatAmount(t.Liquidita, 2, style);
    s.profitti = "Profitti (\x80): " + FormatAmount(t.Profitti, 2, style);
    // The percentage divides by Storico, so it is computed only when that is positive; Storico
    // 1000 and Attuale 1100 give 100 and 10 percent.
    if (t.Storico > 0) {
        const double diff = t.Attuale - t.Storico;
        s.plus_minus = "Plus/Minus (\x80): " + FormatAmount(diff, 2, style) + " (" +
                       FormatAmount(diff / t.Storico * 100, 1, style) + "%)";
    } else {
        s.plus_minus = "Plus/Minus (\x80): 0 (0,0%)";
    }
    return s;
}

} // namespace velq
