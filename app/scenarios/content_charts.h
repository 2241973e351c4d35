#pragma once
// The saved charts of the user's "grafici" folder as "Gestione contenuti" lists them: one row
// per ".chd" file, described by its "DescrizioneGr" (else by its file name: nothing is deleted
// for lacking one), its period code from "PeriodoRaggr". A ".dat" without a ".chd" is not
// offered: renaming it would leave a stub ".chd" that opens as an empty chart.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

struct ChartEntry {
    std::string description;
    std::optional<int> period; // 0..50 when the file names one
    bool is_default = false;   // an instrument's own chart ("...-1.chd")
    std::string file_stem;     // the file name without ".chd", as on disk
};

// Sorted by description (without case). Unreadable files are listed by name too.
std::vector<ChartEntry> ListCharts(const std::filesystem::path& folder);

// Another row (not `file_stem`) already has `description` (without case).
bool ChartDescriptionTaken(const std::vector<ChartEntry>& charts, std::string_view file_stem,
                           std::string_view description);
// The error text of a refused description (cp1252); nullopt when accepted.
std::optional<std::string> CheckNewChartDescription(const std::vector<ChartEntry>& charts,
                                                    std::string_view file_stem,
                                                    std::string_view description);

// Writes "DescrizioneGr" in section "Main" of the chart's file, atomically; the rest of the
// file is kept as it is.
bool RenameChart(const std::filesystem::path& folder, std::string_view file_stem,
                 std::string_view description, std::string* error);
// Deletes the chart's ".chd" and its ".dat". False (with the error) when one stays.
bool DeleteChart(const std::filesystem::path& folder, std::string_view file_stem,
                 std::string* error);

} // namespace velq
