/*
 * Lists the ".chd" files of a chart folder as ChartEntry rows, reading each file's description and
 * period from its INI keys. The other functions check, rename and delete charts by file stem.
 * ChartFile is the only route from a stem to a path: it refuses stems that IsSafeName rejects and
 * builds the path with SafeChildPath, and RenameChart and DeleteChart use it.
 * ChartDescriptionTaken and CheckNewChartDescription compare against the vector from ListCharts,
 * so that list must be current when a description is checked.
 */
#include "scenarios/content_charts.h"

#include "base/ascii.h"
#include "base/ini_file.h"
#include "base/name_guard.h"
#include "base/numbers.h"

#include <algorithm>
#include <system_error>

namespace velq {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kChd = ".chd";

// The first value of `key` in any section: chart files put their keys in "Main", older ones
// elsewhere.
std::string FirstValue(const IniFile& ini, std::string_view key) {
    // Sections are searched in the order IniFile::Sections gives them, then the unnamed section.
    // The first match wins, and an absent key gives an empty string.
    for (const std::string& section : ini.Sections())
        if (const auto v = ini.Find(section, key))
            return *v;
    if (const auto v = ini.Find("", key))
        return *v;
    return {};
}

std::optional<fs::path> ChartFile(const fs::path& folder, std::string_view stem,
                                  std::string_view extension) {
    if (!IsSafeName(stem))
        return std::nullopt;
    return SafeChildPath(folder, std::string(stem) + std::string(extension));
}

} // namespace

std::vector<ChartEntry> ListCharts(const fs::path& folder) {
    std::vector<ChartEntry> out;
    std::error_code ec;
    // An error opening or advancing the iterator ends the loop quietly. An unreadable folder
    // therefore gives an empty or partial list, not a failure.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than ".chd", so a file named only ".chd" is skipped. The suffix
        // test ignores case, so "A.CHD" is listed with stem "A".
        if (name.size() <= kChd.size() ||
            !EqualsNoCase(std::string_view(name).substr(name.size() - kChd.size()), kChd))
            continue;
        std::error_code fec;
        if (!it->is_regular_file(fec))
            continue;
        ChartEntry entry;
        entry.file_stem = name.substr(0, name.size() - kChd.size());
        IniFile ini;
        if (IniFile::Load(it->path(), ini, nullptr)) {
            entry.description = FirstValue(ini, "DescrizioneGr");
            const auto period = ParseInt(FirstValue(ini, "PeriodoRaggr"));
            // A missing, non-numeric or out-of-range value leaves period empty. For example,
            // "PeriodoRaggr=60" lists no period.
            if (period && *period >= 0 && *period <= 50)
                entry.period = static_cast<int>(*period);
        }
        if (entry.description.empty())
            entry.description = entry.file_stem;
        // The test is on the lowercased full name, so "Titolo-1.CHD" is flagged as default.
        entry.is_default = ToLowerAscii(name).find("-1.chd") != std::string::npos;
        out.push_back(std::move(entry));
    }
    // The sort is stable, so rows whose descriptions differ only in case keep their directory
    // order.
    std::stable_sort(out.begin(), out.end(), [](const ChartEntry& a, const ChartEntry& b) {
        return ToLowerAscii(a.description) < ToLowerAscii(b.description);
    });
    return out;
}

bool ChartDescriptionTaken(const std::vector<ChartEntry>& charts, std::string_view file_stem,
                           std::string_view description) {
    for (const ChartEntry& c : charts)
        if (c.file_stem != file_stem && EqualsNoCase(c.description, description))
            return true;
    return false;
}

std::optional<std::string> CheckNewChartDescription(const std::vector<ChartEntry>& charts,
                                                    std::string_view file_stem,
                                                    std::string_view description) {
    // The clash is tested first. A description used by another row is reported as taken even when
    // it is also invalid. The row's own stem is excluded, so keeping its current description
    // passes.
    if (ChartDescriptionTaken(charts, file_stem, description))
        return "Esiste gi\xE0 un grafico di nome \"" + std::string(description) + "\".";
    // A line end would split the key; an empty text would leave the chart undescribed.
    if (description.empty() ||
        std::any_of(description.begin(), description.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return std::string("La descrizione immessa non \xE8 valida.");
    return std::nullopt;
}

bool RenameChart(const fs::path& folder, std::string_view file_stem,
                 std::string_view description, std::string* error) {
    const auto path = ChartFile(folder, file_stem, kChd);
    std::error_code ec;
    // A stem refused by ChartFile and a missing file give the same error text.
    if (!path || !fs::is_regular_file(*path, ec)) {
        if (error)
            *error = "il grafico non esiste più";
        return false;
    }
    IniFile ini;
    // Save is reached only after Load succeeds, so a file that cannot be read is never
    // overwritten.
    if (!IniFile::Load(*path, ini, error))
        return false;
    ini.WriteString("Main", "DescrizioneGr", description);
    return ini.Save(*path, error);
}

bool DeleteChart(const fs::path& folder, std::string_view file_stem, std::string* error) {
    bool ok = true;
    // Both files are tried even when the first fails. The error text keeps only the last failure.
    // An unsafe stem sets false without any error text.
    for (std::string_view ext : {kChd, std::string_view(".dat")}) {
        const auto path = ChartFile(folder, file_stem, ext);
        if (!path) {
            ok = false;
            continue;
        }
        std::error_code ec;
        fs::remove(*path, ec); // a missing file is not an error
        if (ec) {
            ok = false;
            if (error)
                *error = path->filename().string() + ": " + ec.message();
        }
    }
    return ok;
}

} // namespace velq
