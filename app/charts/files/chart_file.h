#pragma once
// Chart files: the INI text behind every chart window ("grafici/<code>.chd"), its legacy
// form (".dat") and the template ("modelli/GrDefault.chd"). Names, the options section, the
// palette, and the layout block "[StreamGr]" in hexadecimal "Line%d=" lines. Plain C++; the
// studies' own sections are chart_studies.h's.
#include "base/ini_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// "%", "\" and "/" of an instrument code as "%37%", "%92%" and "%47%", and back.
std::string EscapeChartCode(std::string_view code);
std::string UnescapeChartCode(std::string_view escaped);

// A chart file's stem split into the escaped code and the number after its last "-" when
// that is all digits ("A-B-3" is code "A-B", number 3; "A-B" is code "A-B" alone).
struct ChartStem {
    std::string code;
    std::optional<int> number;
};
ChartStem SplitChartStem(std::string_view stem);

// The first "<code>-<n>.chd", n = 2, 3, ..., that does not exist in folder.
std::filesystem::path NextFreeChartPath(const std::filesystem::path& folder,
                                        std::string_view escaped_code);

// One saved chart of an instrument, read by scanning its lines (no full parse).
struct SavedChart {
    std::filesystem::path path;
    std::string description;
    std::optional<int> period; // 0..50
    bool legacy = false;       // a ".dat"
};
std::vector<SavedChart> ListInstrumentCharts(const std::filesystem::path& folder,
                                             std::string_view code);
// "DescrizioneGr" and "PeriodoRaggr" of a chart text, found line by line.
void ScanChartText(std::string_view text, std::string& description, std::optional<int>& period);

enum class ChartSource { kCurrent, kLegacy, kTemplate };

// The options of "OpzGrafico" (dates are OLE day numbers).
struct ChartOptions {
    int chart_type = 0; // 0 line, 1 candles, 2 area, 3 point and figure
    bool time_proportional = false;
    int period = 2;
    double user_period_length = 0;
    bool daily_last_n = false;
    long long daily_n = 730;
    double daily_start = 0, daily_end = 0;
    bool intra_last_n = true;
    long long intra_n = 2;
    double intra_start = 0, intra_end = 0;
    bool max_minutes = false;
    long long max_minutes_n = 50;
    std::string data_list_series;
    long long data_list_width = 100;
    bool data_list_visible = false;
    long long panes = -1;
    bool title_visible = false;
    bool crosshair = true;
    std::optional<long long> left, top, width, height, window_state, form_style;
    std::vector<std::string> studies{"SEC1", "VOL1"};
};

// What the reader needs from the window: today (an OLE date) and the defaults.
struct ChartDefaults {
    double today = 0;
    long long daily_days = 730;
    long long intraday_days = 2;
    double user_period_length = 0;
};

ChartOptions ReadChartOptions(const IniFile& ini, ChartSource source, std::string_view code,
                              const ChartDefaults& defaults);
void WriteChartOptions(IniFile& ini, const ChartOptions& options, bool as_template,
                       double today);

// "yyyymmdd", "yymmdd" (years up to 50 are 20xx) or "OGGI"; nullopt for anything else.
std::optional<double> ParseChartDate(std::string_view text, double today);
std::string FormatChartDate(double date);
// Reals: written with ".", read with "." or "," (files from any locale).
std::optional<double> ParseChartReal(std::string_view text);

// Palette of "DefaultSeriesColors" (0x00BBGGRR), written as "#RRGGBB".
std::vector<std::uint32_t> ReadPalette(const IniFile& ini);
void WritePalette(IniFile& ini, const std::vector<std::uint32_t>& palette);
std::string ColorText(std::uint32_t bgr);

// The layout block after the INI data.
struct LayoutBlock {
    // Our own layout as key=value lines (empty when the file had none of ours).
    std::vector<std::pair<std::string, std::string>> values;
    // A block of another program, or of a later layout version: kept verbatim for saving.
    std::vector<std::string> foreign_lines;
};
inline constexpr std::size_t kMaxLayoutBytes = 1 << 20;
// Splits a chart file's text into its INI part and its block.
void SplitChartText(std::string_view text, std::string& ini_text, LayoutBlock& block);
// The block as text ("\r\n[StreamGr]\r\n\r\nLine1=..."); empty when there is nothing.
std::string FormatLayoutBlock(const LayoutBlock& block);

// Writes ini + block as one atomic replacement of path (never a delete first).
bool WriteChartFile(const std::filesystem::path& path, const IniFile& ini,
                    const LayoutBlock& block, std::string* error);
// Reads and splits a chart file; false with the error when it cannot be read.
bool ReadChartFile(const std::filesystem::path& path, IniFile& ini, LayoutBlock& block,
                   std::string* error);

} // namespace velq
