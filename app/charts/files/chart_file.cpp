/*
 * Reads and writes chart files, which hold INI text followed by an optional "[StreamGr]" block of
 * hexadecimal "Line" lines. ReadChartFile checks the size, reads the text and hands it to
 * SplitChartText, which cuts off the block and decodes it into key=value pairs. Text that fails to
 * decode is kept as verbatim lines instead. WriteChartFile does the reverse: it serializes the INI
 * and appends FormatLayoutBlock, so decoded values and foreign lines both survive a load and save.
 * The other functions read options with fallbacks and clamps, map codes to file names, and scan
 * chart files for the listing without a full parse.
 */
#include "charts/files/chart_file.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/numbers.h"
#include "base/ole_date.h"
#include "charts/studies/studio_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace velq {
namespace {

// Section that holds every option read and written by ReadChartOptions and WriteChartOptions, and
// one of the two sections ScanChartText looks at.
constexpr const char* kOpt = "OpzGrafico";
// First line of the decoded block. Only a block that starts with it is split into values; any
// other block stays as foreign lines.
constexpr const char* kLayoutMagic = "velq-layout=1";
// Hex characters per "Line" entry, so each line carries 125 bytes of layout text.
constexpr std::size_t kHexPerLine = 250;
// Size limit of 16 MiB, applied both to listing scans and to full reads.
constexpr std::uintmax_t kMaxChartFile = 16u * 1024 * 1024;

// Calls f(line) for each line of text (CR LF or LF, line end removed).
template <class F> void EachLine(std::string_view text, F&& f) {
    // A final "\n" yields no empty last line, because the loop stops once the text is empty. For
    // example, "a\r\nb\n" calls f with "a" and then "b".
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A callback that returns false ends the walk early; ScanChartText uses this to stop at
        // the layout block.
        if (!f(line))
            return;
        if (nl == std::string_view::npos)
            return;
        text.remove_prefix(nl + 1);
    }
}

// Returns -1 for any non-hex character; SplitChartText treats that as a bad block.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<double> ReadDate(const IniFile& ini, std::string_view key, double today) {
    const auto text = ini.Find(kOpt, key);
    // A missing key gives nullopt, so callers supply their own default with value_or.
    return text ? ParseChartDate(Trim(*text), today) : std::nullopt;
}

long long ReadInt(const IniFile& ini, std::string_view key, long long fallback) {
    const auto text = ini.Find(kOpt, key);
    if (!text)
        return fallback;
    // Integer text is tried first. Real text is truncated toward zero, so "2.00" gives 2 and "2,7"
    // gives 2. The 1e15 bound keeps the cast within long long.
    if (const auto v = ParseInt(Trim(*text)))
        return *v;
    // Numbers written as reals ("2.00") read as their whole part.
    if (const auto r = ParseChartReal(Trim(*text)); r && std::fabs(*r) < 1e15)
        return static_cast<long long>(*r);
    return fallback;
}

// The key must exist. An unparseable value falls back to the LLONG_MIN sentinel and comes back as
// nullopt, so the window geometry stays unset instead of taking a made-up number.
std::optional<long long> ReadOptionalInt(const IniFile& ini, std::string_view key) {
    if (!ini.ValueExists(kOpt, key))
        return std::nullopt;
    const long long v = ReadInt(ini, key, LLONG_MIN);
    return v == LLONG_MIN ? std::nullopt : std::optional<long long>(v);
}

} // namespace

// Example: "A/B%" becomes "A%47%B%37%". The result contains no path separators, so it can be used
// as a file stem.
std::string EscapeChartCode(std::string_view code) {
    std::string out;
    for (char c : code) {
        if (c == '%')
            out += "%37%";
        else if (c == '\\')
            out += "%92%";
        else if (c == '/')
            out += "%47%";
        else
            out += c;
    }
    return out;
}

std::string UnescapeChartCode(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // Needs a full four-character group "%nn%". The check i + 3 < size is exactly this: for
        // "%37%", i = 0 and 3 < 4. Unknown groups such as "%99%" are copied as plain characters,
        // one at a time.
        if (escaped[i] == '%' && i + 3 < escaped.size() && escaped[i + 3] == '%') {
            const std::string_view n = escaped.substr(i + 1, 2);
            const char c = n == "37" ? '%' : n == "92" ? '\\' : n == "47" ? '/' : 0;
            if (c != 0) {
                out += c;
                i += 3;
                continue;
            }
        }
        out += escaped[i];
    }
    return out;
}

// "A-B-3" gives "A-B" with number 3. "-3", "A-" and "A-1234567" (more than six digits) stay whole
// with no number. The six-digit limit keeps ParseInt within int.
ChartStem SplitChartStem(std::string_view stem) {
    const std::size_t dash = stem.rfind('-');
    if (dash != std::string_view::npos && dash > 0 && dash + 1 < stem.size()) {
        const std::string_view digits = stem.substr(dash + 1);
        if (digits.size() <= 6 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return ChartStem{std::string(stem.substr(0, dash)),
                             static_cast<int>(*ParseInt(digits))};
    }
    return ChartStem{std::string(stem), std::nullopt};
}

std::filesystem::path NextFreeChartPath(const std::filesystem::path& folder,
                                        std::string_view escaped_code) {
    // Starts at 2. The numberless "<code>.chd" is the instrument's first chart and is not returned
    // here. A failing exists() check counts as free.
    for (int n = 2;; ++n) {
        std::filesystem::path p = folder / (std::string(escaped_code) + "-" + std::to_string(n) + ".chd");
        std::error_code ec;
        if (!std::filesystem::exists(p, ec))
            return p;
    }
}

void ScanChartText(std::string_view text, std::string& description, std::optional<int>& period) {
    std::string section;
    EachLine(text, [&](std::string_view raw) {
        const std::string_view line = Trim(raw);
        // Returning false at the "[StreamGr]" header stops the scan, so the hex lines that follow
        // are never examined.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = std::string(line.substr(1, line.size() - 2));
            return !EqualsNoCase(section, "StreamGr");
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return true;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (EqualsNoCase(section, "Main") && EqualsNoCase(key, "DescrizioneGr"))
            description = std::string(value);
        else if (EqualsNoCase(section, kOpt) && EqualsNoCase(key, "PeriodoRaggr")) {
            const auto p = ParseInt(value);
            // A period outside 0..50 or non-numeric clears the result. When the key appears more
            // than once, the last occurrence decides.
            period = p && *p >= 0 && *p <= 50 ? std::optional<int>(int(*p)) : std::nullopt;
        }
        return true;
    });
}

std::vector<SavedChart> ListInstrumentCharts(const std::filesystem::path& folder,
                                             std::string_view code) {
    std::vector<SavedChart> out;
    const std::string escaped = EscapeChartCode(code);
    std::error_code ec;
    // Any directory error ends the loop, and the charts found so far are still returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::filesystem::path& p = it->path();
        const std::string ext = ToLowerAscii(p.extension().string());
        const std::string stem = p.stem().string();
        // A ".dat" matches only when its stem equals the escaped code. A ".chd" matches through
        // SplitChartStem, so both "X.chd" and "X-2.chd" belong to code "X". The comparison ignores
        // case.
        bool match = false;
        if (ext == ".dat")
            match = EqualsNoCase(stem, escaped);
        else if (ext == ".chd")
            match = EqualsNoCase(SplitChartStem(stem).code, escaped);
        if (!match)
            continue;
        SavedChart c;
        c.path = p;
        c.legacy = ext == ".dat";
        std::string text;
        std::error_code size_ec;
        // A file that is too large or cannot be read is still listed, with an empty description
        // and no period.
        if (std::filesystem::file_size(p, size_ec) <= kMaxChartFile && !size_ec &&
            ReadWholeFile(p, text, nullptr))
            ScanChartText(text, c.description, c.period);
        out.push_back(std::move(c));
    }
    // Sorting by path gives a stable order that does not depend on how the directory lists its
    // entries.
    std::sort(out.begin(), out.end(),
              [](const SavedChart& a, const SavedChart& b) { return a.path < b.path; });
    return out;
}

std::optional<double> ParseChartDate(std::string_view text, double today) {
    text = Trim(text);
    // "OGGI" resolves to today's whole day. WriteChartOptions writes it for dates equal to today,
    // so such dates follow the calendar when the file is read again.
    if (EqualsNoCase(text, "OGGI"))
        return std::floor(today);
    if ((text.size() != 8 && text.size() != 6) ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    DateTimeParts d;
    if (text.size() == 8) {
        d.year = int(*ParseInt(text.substr(0, 4)));
        d.month = int(*ParseInt(text.substr(4, 2)));
        d.day = int(*ParseInt(text.substr(6, 2)));
    } else {
        const int yy = int(*ParseInt(text.substr(0, 2)));
        // Two-digit years: "250101" gives 2025 and "990101" gives 1999. Checking month and day
        // ranges is left to EncodeOleDate.
        d.year = yy <= 50 ? 2000 + yy : 1900 + yy;
        d.month = int(*ParseInt(text.substr(2, 2)));
        d.day = int(*ParseInt(text.substr(4, 2)));
    }
    return EncodeOleDate(d);
}

std::string FormatChartDate(double date) {
    // The time of day is dropped before decoding, so 45000.75 formats as the same day as 45000.
    const auto d = DecodeOleDate(std::floor(date));
    if (!d)
        return std::string();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
    return buf;
}

std::optional<double> ParseChartReal(std::string_view text) {
    std::string t(Trim(text));
    // A comma becomes a dot, so "1,5" and "1.5" both read as 1.5. NaN and infinities give nullopt.
    std::replace(t.begin(), t.end(), ',', '.');
    const auto v = ParseDouble(t);
    return v && std::isfinite(*v) ? v : std::nullopt;
}

ChartOptions ReadChartOptions(const IniFile& ini, ChartSource source, std::string_view code,
                              const ChartDefaults& defaults) {
    ChartOptions o;
    const double today = std::floor(defaults.today);
    o.chart_type = int(std::clamp(ReadInt(ini, "TipoGrDefault", 0), 0LL, 3LL));
    o.time_proportional = ini.ReadBool(kOpt, "AsseXProporzionale", false);
    // Legacy files count the period in half units: a stored 3 becomes 6. Anything outside 0..50
    // after doubling, such as a stored 30 (which becomes 60), resets to 2.
    long long period = ReadInt(ini, "PeriodoRaggr", 2);
    if (source == ChartSource::kLegacy)
        period *= 2;
    if (period < 0 || period > 50)
        period = 2;
    // Codes starting with "FC" (any case) get a period of at least 32.
    if (code.size() >= 2 && EqualsNoCase(code.substr(0, 2), "FC"))
        period = std::max(period, 32LL);
    o.period = int(period);
    const auto user = ini.Find(kOpt, "PeriodoRaggrUsrDef");
    o.user_period_length = (user ? ParseChartReal(*user) : std::nullopt)
                               .value_or(defaults.user_period_length);
    o.daily_last_n = ini.ReadBool(kOpt, "DailyPerUltimiNGiorni", false);
    o.daily_n = std::clamp(ReadInt(ini, "DailyUltimiNGiorni", defaults.daily_days), 1LL, 100000LL);
    o.daily_end = ReadDate(ini, "DataFine", today).value_or(today);
    // Without a stored start, the range ends on daily_end and spans daily_n days. For example, end
    // 45000 and n 730 give a start of 44271.
    o.daily_start = ReadDate(ini, "DataInizio", today).value_or(o.daily_end - double(o.daily_n) + 1);
    o.intra_last_n = ini.ReadBool(kOpt, "IntraPerUltimiNGiorni", true);
    o.intra_n = std::clamp(ReadInt(ini, "IntraUltimiNGiorni", defaults.intraday_days), 1LL, 100000LL);
    o.intra_end = ReadDate(ini, "IntraDataFine", today).value_or(today);
    o.intra_start =
        ReadDate(ini, "IntraDataInizio", today).value_or(o.intra_end - double(o.intra_n) + 1);
    o.max_minutes = ini.ReadBool(kOpt, "bMaxMinuti", false);
    o.max_minutes_n = ReadInt(ini, "grMaxMinuti", 50);
    o.data_list_series = ini.ReadString(kOpt, "CodListView");
    o.data_list_width = std::clamp(ReadInt(ini, "TabellaDatiWidth", 100), 0LL, 10000LL);
    o.data_list_visible = ini.ReadBool(kOpt, "VisualizzaGrigliaDati", false);
    o.panes = ReadInt(ini, "NumeroAssiIndipendenti", -1);
    o.title_visible = ini.ReadBool(kOpt, "VisualizzaTitolo", false);
    o.crosshair = ini.ReadBool(kOpt, "CrossHairVisible", true);
    o.left = ReadOptionalInt(ini, "Left");
    o.top = ReadOptionalInt(ini, "Top");
    o.width = ReadOptionalInt(ini, "Width");
    o.height = ReadOptionalInt(ini, "Height");
    o.window_state = ReadOptionalInt(ini, "WindowState");
    o.form_style = ReadOptionalInt(ini, "FormStyle");
    // Names are trimmed. Empty names and repeats are dropped, so "SEC1, VOL1,SEC1," gives SEC1 and
    // VOL1.
    const std::string list = ini.ReadString(kOpt, "Elenco", "SEC1,VOL1");
    o.studies.clear();
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = Trim(rest.substr(0, comma));
        if (!name.empty() && std::find(o.studies.begin(), o.studies.end(), name) == o.studies.end())
            o.studies.emplace_back(name);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return o;
}

void WriteChartOptions(IniFile& ini, const ChartOptions& o, bool as_template, double today) {
    // Dates on today's day are written as "OGGI" so they move with the calendar. All other dates
    // are written as fixed yyyymmdd.
    auto date = [&](double d) {
        return std::floor(d) == std::floor(today) ? std::string("OGGI") : FormatChartDate(d);
    };
    ini.WriteInteger(kOpt, "TipoGrDefault", o.chart_type);
    ini.WriteBool(kOpt, "AsseXProporzionale", o.time_proportional);
    ini.WriteInteger(kOpt, "PeriodoRaggr", o.period);
    ini.WriteString(kOpt, "PeriodoRaggrUsrDef", FormatDouble(o.user_period_length));
    ini.WriteBool(kOpt, "DailyPerUltimiNGiorni", o.daily_last_n);
    // A template leaves out the daily day count and start date. When the template is read, these
    // come from ChartDefaults and are derived from the end date.
    if (!as_template) {
        ini.WriteInteger(kOpt, "DailyUltimiNGiorni", o.daily_n);
        ini.WriteString(kOpt, "DataInizio", FormatChartDate(o.daily_start));
    }
    ini.WriteString(kOpt, "DataFine", date(o.daily_end));
    ini.WriteBool(kOpt, "IntraPerUltimiNGiorni", o.intra_last_n);
    // Written as a real. ReadInt's real fallback reads it back as a whole number.
    ini.WriteString(kOpt, "IntraUltimiNGiorni", FormatDouble(double(o.intra_n)));
    ini.WriteString(kOpt, "IntraDataInizio", FormatChartDate(o.intra_start));
    ini.WriteString(kOpt, "IntraDataFine", date(o.intra_end));
    ini.WriteBool(kOpt, "bMaxMinuti", o.max_minutes);
    ini.WriteInteger(kOpt, "grMaxMinuti", o.max_minutes_n);
    ini.WriteString(kOpt, "CodListView", o.data_list_series);
    ini.WriteInteger(kOpt, "TabellaDatiWidth", o.data_list_width);
    ini.WriteBool(kOpt, "VisualizzaGrigliaDati", o.data_list_visible);
    ini.WriteInteger(kOpt, "NumeroAssiIndipendenti", o.panes);
    ini.WriteBool(kOpt, "VisualizzaTitolo", o.title_visible);
    // Geometry keys are written only when set. Unset values stay absent, and ReadOptionalInt
    // returns nullopt for them again.
    for (const auto& [key, value] :
         {std::pair{"Left", o.left}, std::pair{"Top", o.top}, std::pair{"Width", o.width},
          std::pair{"Height", o.height}, std::pair{"WindowState", o.window_state},
          std::pair{"FormStyle", o.form_style}})
        if (value)
            ini.WriteInteger(kOpt, key, *value);
    ini.WriteBool(kOpt, "CrossHairVisible", o.crosshair);
    std::string list;
    for (const std::string& s : o.studies)
        list += (list.empty() ? "" : ",") + s;
    ini.WriteString(kOpt, "Elenco", list);
}

// Reorders 0x00BBGGRR into "#RRGGBB": 0x000000FF becomes "#FF0000". Eight bytes hold the seven
// characters plus the terminator.
std::string ColorText(std::uint32_t bgr) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF,
                  (bgr >> 16) & 0xFF);
    return buf;
}

std::vector<std::uint32_t> ReadPalette(const IniFile& ini) {
    std::vector<std::uint32_t> out;
    // The colors are the keys of the section and the values are ignored. Keys that ColorFromText
    // rejects (those that return the 0xFFFFFFFF marker) are skipped.
    for (const std::string& key : ini.Keys("DefaultSeriesColors")) {
        const std::uint32_t c = ColorFromText(key, 0xFFFFFFFF);
        if (c != 0xFFFFFFFF)
            out.push_back(c);
    }
    return out;
}

void WritePalette(IniFile& ini, const std::vector<std::uint32_t>& palette) {
    // Erasing the section first makes the written palette replace the old one, so removed colors
    // do not linger.
    ini.EraseSection("DefaultSeriesColors");
    for (std::uint32_t c : palette)
        ini.WriteString("DefaultSeriesColors", ColorText(c), "");
}

void SplitChartText(std::string_view text, std::string& ini_text, LayoutBlock& block) {
    block = LayoutBlock{};
    std::size_t at = std::string_view::npos;
    // Finds the first line whose trimmed text is "[StreamGr]", ignoring case. Everything before
    // that line is the INI part; with no such line, the whole text is INI.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (EqualsNoCase(Trim(text.substr(pos, end - pos)), "[StreamGr]")) {
            at = pos;
            break;
        }
        pos = end + 1;
    }
    if (at == std::string_view::npos || at > text.size()) {
        ini_text = std::string(text);
        return;
    }
    ini_text = std::string(text.substr(0, at));
    std::string bytes;
    std::vector<std::string> lines;
    bool bad = false;
    EachLine(text.substr(at), [&](std::string_view line) {
        const std::string_view t = Trim(line);
        // Only lines starting with "Line" count. Their hex is joined in file order, not by the
        // number in the key.
        if (t.size() < 4 || !EqualsNoCase(t.substr(0, 4), "Line"))
            return true;
        lines.emplace_back(t);
        const std::size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            return true;
        const std::string_view hex = Trim(t.substr(eq + 1));
        // An odd final nibble is ignored. A non-hex pair, or data beyond kMaxLayoutBytes, marks
        // the block as bad and stops decoding.
        for (std::size_t i = 0; i + 1 < hex.size() && !bad; i += 2) {
            const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0 || bytes.size() >= kMaxLayoutBytes)
                bad = true;
            else
                bytes += static_cast<char>(hi * 16 + lo);
        }
        // Stops after 100000 lines. The lines collected so far are still kept as foreign lines.
        return lines.size() < 100000;
    });
    const std::string_view data = bytes;
    // A bad block, or one without the marker, keeps its original "Line" texts so that
    // FormatLayoutBlock writes them back unchanged.
    if (bad || data.substr(0, std::char_traits<char>::length(kLayoutMagic)) != kLayoutMagic) {
        block.foreign_lines = std::move(lines);
        return;
    }
    bool first = true;
    // The first decoded line is the marker and is skipped. Each other line splits at its first
    // "="; lines with no "=", or starting with one, are dropped.
    EachLine(data, [&](std::string_view line) {
        if (first) {
            first = false;
            return true;
        }
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && eq > 0)
            block.values.emplace_back(std::string(line.substr(0, eq)),
                                      std::string(line.substr(eq + 1)));
        return true;
    });
}

std::string FormatLayoutBlock(const LayoutBlock& block) {
    std::vector<std::string> lines;
    // Our values take precedence over foreign lines. Once WriteStudyLayout fills values, any block
    // from another program is replaced.
    if (!block.values.empty()) {
        std::string data = std::string(kLayoutMagic) + "\n";
        for (const auto& [k, v] : block.values)
            data += k + "=" + v + "\n";
        static const char* kHex = "0123456789ABCDEF";
        std::string hex;
        for (unsigned char c : data) {
            hex += kHex[c >> 4];
            hex += kHex[c & 15];
        }
        // Hex is cut into numbered lines of kHexPerLine characters. For example, 300 bytes give
        // 600 hex characters, written as Line1 and Line2 of 250 each and Line3 of 100.
        for (std::size_t i = 0, n = 1; i < hex.size(); i += kHexPerLine, ++n)
            lines.push_back("Line" + std::to_string(n) + "=" + hex.substr(i, kHexPerLine));
    } else {
        lines = block.foreign_lines;
    }
    if (lines.empty())
        return std::string();
    // The leading CR LF separates the block from the INI text that comes before it.
    std::string out = "\r\n[StreamGr]\r\n\r\n";
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

bool WriteChartFile(const std::filesystem::path& path, const IniFile& ini,
                    const LayoutBlock& block, std::string* error) {
    // The whole file, INI and block together, goes through a single WriteFileAtomically call.
    return WriteFileAtomically(path, ini.Serialize() + FormatLayoutBlock(block), error);
}

bool ReadChartFile(const std::filesystem::path& path, IniFile& ini, LayoutBlock& block,
                   std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error)
            *error = ec.message();
        return false;
    }
    // Files over kMaxChartFile are refused before reading.
    if (size > kMaxChartFile) {
        if (error)
            *error = "file troppo grande";
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, text, error))
        return false;
    std::string ini_text;
    // The block is filled before the INI is parsed, and ini is then replaced with the parsed INI
    // part.
    SplitChartText(text, ini_text, block);
    ini = IniFile::Parse(ini_text);
    return true;
}

} // namespace velq
