/*
 * Turns a security's bars and the data list's rows into whole export files as strings. The bar
 * writers pick the header and the fields of each line from the period's kind (tick, intraday or
 * daily) and read the set's X, O, H, L, C and V arrays by index. The row writers read captions,
 * alignment and cell texts through ExportRows. Where a format needs plain values they strip the
 * leading mark and the thousands separator, and they escape text for HTML or XML. No writer keeps
 * state between calls.
 */
#include "charts/export/chart_export.h"

#include "base/cp1252.h"
#include "base/numbers.h"
#include "charts/history/chart_period.h"
#include "charts/history/data_collection.h"
#include "charts/history/data_set.h"

#include <set>

namespace velq {
namespace {

constexpr std::string_view kEol = "\r\n";
constexpr char kMark = '\x01'; // list-view convention: a trend mark follows

enum class BarKind { Tick, Intraday, Daily };

// Tick is tested first; any other period that is not intraday counts as daily, including weekly,
// monthly and yearly periods.
BarKind KindOf(int period) {
    if (period == kPeriodTick)
        return BarKind::Tick;
    return IsIntraday(period) ? BarKind::Intraday : BarKind::Daily;
}

std::string Number(double value) {
    return FormatDouble(value);
}

// The <per> field of MetaStock text.
const char* MetaStockPeriod(int period) {
    // Once tick, intraday and the day are handled, any period below kPeriodMonth is weekly, any
    // below kPeriodYear is monthly, and the rest are yearly.
    if (period == kPeriodTick)
        return "T";
    if (IsIntraday(period))
        return "I";
    if (period == kPeriodDay)
        return "D";
    if (period < kPeriodMonth)
        return "W";
    if (period < kPeriodYear)
        return "M";
    return "Y";
}

std::string WithoutChar(std::string_view text, char drop) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != drop)
            out += c;
    return out;
}

// Unicode code point of a cp1252 byte.
unsigned CodePoint(unsigned char byte) {
    // Maps the byte through the cp1252-to-UTF-8 conversion, then decodes the two- or three-byte
    // UTF-8 sequence back into a code point; a one-byte result is returned as the byte itself.
    const std::string utf8 =
        Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    const auto u = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 2)
        return ((u(0) & 0x1Fu) << 6) | (u(1) & 0x3Fu);
    if (utf8.size() == 3)
        return ((u(0) & 0x0Fu) << 12) | ((u(1) & 0x3Fu) << 6) | (u(2) & 0x3Fu);
    return u(0);
}

// An attribute value: markup characters escaped, characters outside ASCII as references,
// control characters XML cannot carry dropped.
void AppendXmlValue(std::string& out, std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Tab, line feed and carriage return become references so that XML attribute-value
        // normalization does not turn them into spaces.
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // Bytes from 0x80 up are written as decimal references to their cp1252 code points;
            // other control bytes and DEL are dropped.
            if (c >= 0x80)
                out += "&#" + std::to_string(CodePoint(c)) + ";";
            else if (c >= 0x20 && c != 0x7F)
                out += ch;
        }
    }
}

// Right is also the result for any value outside the three listed.
const char* HtmlAlign(ColumnAlign align) {
    switch (align) {
    case ColumnAlign::Left:
        return "align=left";
    case ColumnAlign::Center:
        return "align=center";
    case ColumnAlign::Right:
        break;
    }
    return "align=right";
}

} // namespace

std::string ExportTradeStation(const TMyDataSet& set, int period,
                               std::string_view date_time_format) {
    // An empty format falls back to the default, so a caller can pass an unset setting directly.
    if (date_time_format.empty())
        date_time_format = kTradeStationDateTime;
    const BarKind kind = KindOf(period);
    std::string out;
    switch (kind) {
    case BarKind::Daily:
        out = "\"Date\", \"O\",\"H\",\"L\",\"C\",\"V\"";
        break;
    case BarKind::Intraday:
        out = "\"Date\",\"Time\",\"O\",\"H\",\"L\",\"C\",\"V\"";
        break;
    case BarKind::Tick:
        out = "\"Date\",\"Time\",\"C\",\"V\"";
        break;
    }
    out += kEol;
    for (std::size_t i = 0; i < set.Count(); ++i) {
        // Daily bars always use "mm/dd/yy" whatever the settings say. The configured format
        // applies only to intraday and tick lines, where it also supplies the time field.
        out += FormatOleDate(set.X[i], kind == BarKind::Daily ? "mm/dd/yy" : date_time_format);
        // Tick lines carry only close and volume; open, high and low are left out.
        if (kind != BarKind::Tick)
            out += "," + Number(set.O[i]) + "," + Number(set.H[i]) + "," + Number(set.L[i]);
        out += "," + Number(set.C[i]) + "," + Number(set.V[i]);
        out += kEol;
    }
    return out;
}

std::string ExportMetaStock(const TMyDataSet& set, int period) {
    const BarKind kind = KindOf(period);
    std::string out;
    switch (kind) {
    case BarKind::Tick:
        out = "<ticker>,<per>,<dtyyyymmdd>,<time>,<close>,<vol>";
        break;
    case BarKind::Intraday:
        out = "<ticker>,<per>,<dtyyyymmdd>,<time>,<open>,<high>,<low>,<close>,<vol>";
        break;
    case BarKind::Daily:
        out = "<ticker>,<per>,<dtyyyymmdd>,<open>,<high>,<low>,<close>,<vol>";
        break;
    }
    out += kEol;
    // Ticker and period letter are the same on every line, so they are built once: code "ABC" with
    // the day period gives "ABC,D,".
    const std::string lead = set.Code + "," + MetaStockPeriod(period) + ",";
    for (std::size_t i = 0; i < set.Count(); ++i) {
        out += lead + FormatOleDate(set.X[i], "yyyymmdd");
        // Daily kinds have no time field; tick and intraday lines add it as hhnnss.
        if (kind != BarKind::Daily)
            out += "," + FormatOleDate(set.X[i], "hhnnss");
        if (kind != BarKind::Tick)
            out += "," + Number(set.O[i]) + "," + Number(set.H[i]) + "," + Number(set.L[i]);
        out += "," + Number(set.C[i]) + "," + Number(set.V[i]);
        out += kEol;
    }
    return out;
}

std::string ExportTabbed(const ExportRows& rows, char thousands) {
    const auto& columns = rows.Columns();
    std::string out;
    for (std::size_t c = 0; c < columns.size(); ++c)
        out += (c ? "\t" : "") + columns[c].caption;
    out += kEol;
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::string cell = rows.Cell(r, c);
            // A marked cell keeps only the one character after the mark, so a mark followed by '+'
            // becomes "+" and anything after that character is dropped.
            if (!cell.empty() && cell.front() == kMark)
                cell = cell.substr(1, 1);
            // Only right-aligned columns lose the separator, and only when one is set: with '.' as
            // separator, "1.234" becomes "1234". Left and centered columns keep their text.
            if (columns[c].align == ColumnAlign::Right && thousands != '\0')
                cell = WithoutChar(cell, thousands);
            if (c)
                out += '\t';
            out += cell;
        }
        out += kEol;
    }
    return out;
}

// Quotes are left alone, so the result is fit for element content but not for attribute values.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ExportHtml(const ExportRows& rows, std::string_view title) {
    const auto& columns = rows.Columns();
    const std::string t = EscapeHtml(title);
    std::string out;
    // Appends one CR LF-terminated line; every line of the page is written through it.
    const auto line = [&](std::string_view text) {
        out += text;
        out += kEol;
    };
    // The one escaped title serves both the window title and the page heading.
    line("<html><head><title>" + t + "</title></head>");
    line("<style>");
    line("  .grd {");
    line("  font-size: 10;");
    line("  font-family: Tahoma,Arial;");
    line("  }");
    line("</style>");
    line("<body>");
    line("<h3>" + t + "</h3>");
    line("<table class=\"grd\">");
    line(" <tr bgcolor=\"#D0D0D0\">");
    for (const ListColumn& c : columns)
        line(std::string("  <th ") + HtmlAlign(c.align) + ">" + EscapeHtml(c.caption) + "</th>");
    line(" </tr>");
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
        line(" <tr>");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string cell = rows.Cell(r, c);
            std::string text;
            // Only a two-character cell holding the mark and '+', '-' or '=' becomes an arrow; any
            // other cell, marked or not, is escaped as text.
            if (cell.size() == 2 && cell[0] == kMark &&
                (cell[1] == '+' || cell[1] == '-' || cell[1] == '=')) {
                // Trend marks as the up, down and level arrows of the symbol font.
                const char arrow = cell[1] == '+' ? '\xF1' : cell[1] == '-' ? '\xF2' : '\xF3';
                text = std::string("<font face=\"Wingdings\">") + arrow + "</font>";
            } else {
                text = EscapeHtml(cell);
            }
            line(std::string("  <td ") + HtmlAlign(columns[c].align) + ">" + text + "</td>");
        }
        line(" </tr>");
    }
    line(" </table>");
    line(" </body>");
    line(" </html>");
    return out;
}

// Every other character is dropped, spaces and dots included: the caption "Pr. medio" gives
// "Prmedio".
std::string XmlAttributeName(std::string_view caption) {
    std::string name;
    for (char ch : caption) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            name += ch;
        else if (c == 0xE0) // à
            name += 'a';
    }
    return name;
}

std::string ExportXml(const ExportRows& rows, char thousands) {
    const auto& columns = rows.Columns();
    // A name must start with a letter or '_' and appear once in an element.
    std::vector<std::string> names;
    std::set<std::string> used;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::string name = XmlAttributeName(columns[c].caption);
        // For example, "" becomes "_" and "2x" becomes "_2x".
        if (name.empty() || (name.front() >= '0' && name.front() <= '9') || name.front() == '-')
            name = "_" + name;
        const std::string base = name;
        // A name already taken gets a counter from 2 added to its base: three captions "Max" give
        // "Max", "Max2" and "Max3".
        for (int n = 2; !used.insert(name).second; ++n)
            name = base + std::to_string(n);
        names.push_back(name);
    }
    std::string out = "<?xml version=\"1.0\" ?>";
    out += kEol;
    out += "<vlqdata>";
    out += kEol;
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
        out += "<row";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::string cell = rows.Cell(r, c);
            // The first column only has each '&' replaced by '-', and it keeps any mark or
            // separator.
            if (c == 0) {
                for (char& ch : cell)
                    if (ch == '&')
                        ch = '-';
            } else {
                // Unlike the tabbed export, only the mark itself is removed and the rest of the
                // cell stays.
                if (!cell.empty() && cell.front() == kMark)
                    cell.erase(0, 1);
                // The separator goes from every column after the first, whatever its alignment.
                if (thousands != '\0')
                    cell = WithoutChar(cell, thousands);
            }
            out += ' ';
            out += names[c];
            out += "=\"";
            AppendXmlValue(out, cell);
            out += '"';
        }
        out += " />";
        out += kEol;
    }
    out += "</vlqdata>";
    out += kEol;
    return out;
}

// Cells go out raw: marks and thousands separators are kept and nothing is escaped.
std::string CopyDataText(const ExportRows& rows) {
    const std::size_t columns = rows.Columns().size();
    std::string out;
    for (std::size_t r = 0; r < rows.RowCount(); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (c)
                out += '\t';
            out += rows.Cell(r, c);
        }
        out += kEol;
    }
    return out;
}

} // namespace velq
