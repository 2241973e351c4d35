/*
 * Builds the values hint text from what the window passes in. BuildValuesHint walks every line of
 * every study, finds with PointAtX the point each ordinary line draws at the pointer's x, and
 * formats its values with FormatHintValue. Point-and-figure lines are looked up by column on the
 * second axis and gathered separately, to follow all the others. HintTimeFormat picks a time
 * format by period code, while BuildValuesHint takes the time already formatted.
 */
#include "charts/model/values_hint.h"

#include "charts/history/chart_period.h"
#include "charts/model/point_figure_series.h"
#include "charts/studies/study_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velq {

// Non-finite values give empty text. snprintf rounds to four decimals before trailing zeros are
// cut: 1234.5 becomes "1234.5000", split into whole "1234" and decimals "5".
std::string FormatHintValue(double value, HintSeparators sep) {
    if (!std::isfinite(value))
        return std::string();
    char raw[64];
    std::snprintf(raw, sizeof raw, "%.4f", std::fabs(value));
    std::string digits(raw);
    const std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string decimals = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    while (!decimals.empty() && decimals.back() == '0')
        decimals.pop_back();
    std::string out;
    // The sign appears only when the rounded text is not zero: -0.00001 prints "0.0000" and so
    // comes out as "0", not "-0".
    const bool negative = value < 0 && (whole != "0" || !decimals.empty());
    if (negative)
        out += '-';
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before digit i when the digits from i onward are a multiple of three:
        // "1234567" gives 1.234.567.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += sep.thousands;
        out += whole[i];
    }
    if (!decimals.empty()) {
        out += sep.decimal;
        out += decimals;
    }
    return out;
}

// xs must be ascending. upper_bound finds the first x strictly greater, so equal x values resolve
// to the last of them. Example xs {1,2,3}: x 2.5 gives 1, x 3 gives 2, and x 0.5 gives nullopt.
std::optional<std::size_t> PointAtX(std::span<const double> xs, double x) {
    const auto it = std::upper_bound(xs.begin(), xs.end(), x);
    if (it == xs.begin())
        return std::nullopt;
    return static_cast<std::size_t>(it - xs.begin()) - 1;
}

// Each format ends in a space.
const char* HintTimeFormat(int period) {
    if (period >= kPeriodDay)
        return "ddd d/mm/yy ";
    if (period == kPeriodTick)
        return "h:mm:ss ";
    return "ddd d/mm/yy h:mm:ss ";
}

std::string BuildValuesHint(const std::vector<HintStudy>& studies, double x, double x2,
                            const std::string& time_text, bool time_proportional,
                            HintSeparators sep) {
    static constexpr const char* kEol = "\r\n";
    std::string text, columns;
    for (const HintStudy& study : studies)
        for (const HintLine& line : study.lines) {
            if (line.series == nullptr)
                continue;
            const HostSeries& s = *line.series;
            if (line.kind == SeriesKind::PointFigure) {
                const TMyPointFigureSeries pf(s);
                // x2 is rounded to a column number counted from 1: 2.6 becomes column 3, read as
                // description index 2. Numbers outside 1..count skip the line.
                const double n = std::round(x2);
                if (pf.ColumnCount() == 0 || n < 1 || n > static_cast<double>(pf.ColumnCount()))
                    continue;
                columns += kEol + study.title + kEol +
                           pf.ColumnDescription(static_cast<std::size_t>(n) - 1, line.caption) +
                           kEol;
                continue;
            }
            // Lines whose y column does not match x in size are left out.
            if (s.y.size() != s.x.size())
                continue;
            const auto i = PointAtX(s.x, x);
            if (!i)
                continue;
            // The study title is written again before each of its lines that has a point at x.
            text += kEol + study.title + kEol;
            const bool ohlc = line.kind == SeriesKind::Candle || line.kind == SeriesKind::OhlcBar;
            if (ohlc && s.open.size() == s.x.size() && s.high.size() == s.x.size() &&
                s.low.size() == s.x.size()) {
                text += line.caption + ": O " + FormatHintValue(s.open[*i], sep) + " H " +
                        FormatHintValue(s.high[*i], sep) + " L " + FormatHintValue(s.low[*i], sep) +
                        " C " + FormatHintValue(s.y[*i], sep) + kEol;
            } else {
                text += line.caption + ": " + FormatHintValue(s.y[*i], sep) + kEol;
            }
        }
    // Point-and-figure columns follow every other line.
    text += columns;
    if (text.empty())
        return text;
    // With no line found the hint is empty, so the time never shows alone. time_proportional adds
    // a CR LF after the time text.
    return time_text + (time_proportional ? kEol : "") + text;
}

} // namespace velq
