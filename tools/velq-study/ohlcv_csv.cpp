/*
 * Reads a price history from CSV text into bars, and converts between the date texts it accepts
 * and OLE date numbers. ReadOhlcvCsv picks the separator from the first line that carries content.
 * It maps the columns either from a header or from the field count, then parses each line into a
 * Bar, filling missing prices from the close. It stops at the first problem, keeping the bars read
 * so far and setting an error that names the line. FormatBarDate writes a date number back as text
 * for printing.
 */
#include "ohlcv_csv.h"

#include "base/ascii.h"
#include "base/numbers.h"
#include "base/ole_date.h"

#include <array>
#include <cstdio>

namespace velq {
namespace {

// The order matters: in a headerless file of 5 to 7 fields, field i is taken as column i, so the
// fields must come as date, open, high, low, close, volume, average.
enum Column { kDate, kOpen, kHigh, kLow, kClose, kVolume, kAverage, kColumnCount };

// Reads exactly n ASCII digits at pos. out is left untouched on failure, including when the text
// is too short.
bool Digits(std::string_view t, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > t.size())
        return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        v = v * 10 + (t[i] - '0');
    }
    out = v;
    return true;
}

// Every field is passed through Trim. An empty line still gives one empty field, and a trailing
// separator gives an empty last field.
std::vector<std::string_view> Split(std::string_view line, char sep) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(sep, start);
        fields.push_back(Trim(line.substr(start, end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return fields;
}

// Case is ignored and several names share one column; a name not in the table gives -1.
int ColumnOfHeader(std::string_view name) {
    static const std::pair<const char*, int> kNames[] = {
        {"date", kDate},   {"time", kDate},       {"datetime", kDate}, {"data", kDate},
        {"open", kOpen},   {"o", kOpen},          {"high", kHigh},     {"h", kHigh},
        {"low", kLow},     {"l", kLow},           {"close", kClose},   {"c", kClose},
        {"price", kClose}, {"last", kClose},      {"volume", kVolume}, {"vol", kVolume},
        {"v", kVolume},    {"average", kAverage}, {"avg", kAverage},   {"y", kAverage}};
    for (const auto& [text, column] : kNames)
        if (EqualsNoCase(name, text))
            return column;
    return -1;
}

std::string LineError(std::size_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

} // namespace

// Accepts YYYY-MM-DD with an optional time after a space or T, DD/MM/YYYY with an optional time
// after a space, YYYYMMDD, or a plain OLE date number. The time is HH:MM or HH:MM:SS. Digit fields
// pass only if EncodeOleDate accepts the whole value.
bool ParseBarDate(std::string_view t, double& ole) {
    t = Trim(t);
    DateTimeParts p;
    std::size_t time_at = std::string_view::npos;
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
        if (!Digits(t, 0, 4, p.year) || !Digits(t, 5, 2, p.month) || !Digits(t, 8, 2, p.day))
            return false;
        if (t.size() > 10) {
            if (t[10] != ' ' && t[10] != 'T')
                return false;
            time_at = 11;
        }
    } else if (t.size() >= 10 && t[2] == '/' && t[5] == '/') {
        if (!Digits(t, 0, 2, p.day) || !Digits(t, 3, 2, p.month) || !Digits(t, 6, 4, p.year))
            return false;
        if (t.size() > 10) {
            if (t[10] != ' ')
                return false;
            time_at = 11;
        }
    } else if (t.size() == 8 && Digits(t, 0, 4, p.year) && Digits(t, 4, 2, p.month) &&
               Digits(t, 6, 2, p.day)) {
        // YYYYMMDD
    } else {
        const auto v = ParseDouble(t);
        if (!v || *v < 1 || *v > 2958465) // 0001-01-01 .. 9999-12-31
            return false;
        ole = *v;
        return true;
    }
    // The time must fill the rest of the text exactly, 5 characters for HH:MM or 8 for HH:MM:SS,
    // so anything after it fails.
    if (time_at != std::string_view::npos) {
        const std::string_view tm = t.substr(time_at);
        if (tm.size() != 5 && tm.size() != 8)
            return false;
        if (!Digits(tm, 0, 2, p.hour) || tm[2] != ':' || !Digits(tm, 3, 2, p.minute))
            return false;
        if (tm.size() == 8 && (tm[5] != ':' || !Digits(tm, 6, 2, p.second)))
            return false;
    }
    const auto value = EncodeOleDate(p);
    if (!value)
        return false;
    ole = *value;
    return true;
}

// Midnight prints as the date alone and any other time with seconds; a number DecodeOleDate
// rejects prints as a plain number.
std::string FormatBarDate(double ole) {
    const auto p = DecodeOleDate(ole);
    if (!p)
        return FormatDouble(ole);
    char text[32];
    if (p->hour == 0 && p->minute == 0 && p->second == 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", p->year, p->month, p->day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p->year, p->month, p->day,
                      p->hour, p->minute, p->second);
    return text;
}

OhlcvCsv ReadOhlcvCsv(std::string_view text) {
    OhlcvCsv out;
    // at[c] is the index of column c's field in a line, or -1 when the file has no such column.
    std::array<int, kColumnCount> at{};
    at.fill(-1);
    // The separator is chosen once, from the first line that is neither blank nor a comment, and
    // holds for the whole file. ';' wins over a tab, and a tab over ','.
    char sep = 0;
    bool header_done = false;
    std::size_t line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        // CRLF line ends are accepted by dropping one trailing CR.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxLineBytes) {
            out.error = LineError(line_no, "line too long");
            return out;
        }
        // '#' marks a comment only as the very first byte, before any trimming. Blank and comment
        // lines still count toward line numbers.
        if (Trim(line).empty() || line.front() == '#')
            continue;
        if (sep == 0)
            sep = line.find(';') != std::string_view::npos    ? ';'
                  : line.find('\t') != std::string_view::npos ? '\t'
                                                              : ',';
        const auto fields = Split(line, sep);
        if (!header_done) {
            header_done = true;
            double probe = 0;
            // The first line is a header only when its first field is not a date. A line that
            // starts with a date sets the layout from its field count and is then read as the
            // first bar.
            if (!ParseBarDate(fields[0], probe)) {
                // Every header name must be known; when a column is named twice, the later field
                // wins.
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    const int c = ColumnOfHeader(fields[i]);
                    if (c < 0) {
                        out.error =
                            LineError(line_no, "unknown column \"" + std::string(fields[i]) + "\"");
                        return out;
                    }
                    at[c] = static_cast<int>(i);
                }
                if (at[kDate] < 0 || at[kClose] < 0) {
                    out.error = LineError(line_no, "the header needs a date and a close column");
                    return out;
                }
                continue;
            }
            // Without a header, 2 fields are date and close and 5 to 7 follow the enum order; 1,
            // 3, 4 or more than 7 fields are refused.
            if (fields.size() == 2) {
                at[kDate] = 0;
                at[kClose] = 1;
            } else if (fields.size() >= 5 && fields.size() <= 7) {
                for (int c = 0; c < static_cast<int>(fields.size()); ++c)
                    at[c] = c;
            } else {
                out.error = LineError(line_no, "expected 2 or 5 to 7 columns");
                return out;
            }
        }
        Bar bar;
        std::array<double, kColumnCount> v{};
        std::array<bool, kColumnCount> present{};
        for (int c = 0; c < kColumnCount; ++c) {
            if (at[c] < 0)
                continue;
            // A missing or empty field is an error only for date and close; the other columns get
            // the fallbacks set below. Later lines may therefore be shorter than the first.
            if (static_cast<std::size_t>(at[c]) >= fields.size() || fields[at[c]].empty()) {
                if (c == kDate || c == kClose) {
                    out.error = LineError(line_no, "missing value");
                    return out;
                }
                continue;
            }
            const std::string_view f = fields[at[c]];
            if (c == kDate) {
                if (!ParseBarDate(f, v[c])) {
                    out.error = LineError(line_no, "bad date \"" + std::string(f) + "\"");
                    return out;
                }
            } else {
                const auto number = ParseDouble(f);
                if (!number) {
                    out.error = LineError(line_no, "bad number \"" + std::string(f) + "\"");
                    return out;
                }
                v[c] = *number;
            }
            present[c] = true;
        }
        bar.time = v[kDate];
        bar.close = v[kClose];
        // A missing open, high, low or average copies the close, and a missing volume becomes 0.
        // Example: "date,10.5" gives all four prices 10.5 and volume 0.
        bar.open = present[kOpen] ? v[kOpen] : bar.close;
        bar.high = present[kHigh] ? v[kHigh] : bar.close;
        bar.low = present[kLow] ? v[kLow] : bar.close;
        bar.volume = present[kVolume] ? v[kVolume] : 0;
        bar.average = present[kAverage] ? v[kAverage] : bar.close;
        // Equal times are accepted; only a step back in time stops reading.
        if (!out.bars.empty() && bar.time < out.bars.back().time) {
            out.error = LineError(line_no, "date earlier than the previous bar");
            return out;
        }
        // The count is checked before the push, so at most kMaxBars bars are kept, and the line
        // that would go past the limit is the one reported.
        if (out.bars.size() >= kMaxBars) {
            out.error = LineError(line_no, "too many bars");
            return out;
        }
        out.bars.push_back(bar);
    }
    return out;
}

} // namespace velq
