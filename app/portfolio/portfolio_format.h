#pragma once
// Display texts of the portfolio's numbers with the user's separators: fixed decimals grouped
// by thousands, the four-decimal columns without their trailing zeros, and the status bar.
#include "portfolio/portfolio_calc.h"

#include <string>

namespace velq {

struct PortfolioStyle {
    char decimal = ',';
    char thousands = '.'; // '\0': no grouping
};

// `decimals` fixed decimals, grouped; `trim` drops trailing zeros and then a trailing separator.
std::string FormatAmount(double value, int decimals, const PortfolioStyle& style,
                         bool trim = false);
// "+" before values that are neither negative nor zero, two decimals.
std::string FormatChange(double value, const PortfolioStyle& style);

// The four status panels (cp1252 text).
struct StatusTexts {
    std::string capitale, liquidita, profitti, plus_minus;
};
StatusTexts StatusBarTexts(const TTotaliConto& totals, const PortfolioStyle& style);

} // namespace velq
