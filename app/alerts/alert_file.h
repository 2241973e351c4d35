#pragma once
// The alert file "tabelle/alert.xml" (UTF-8; files that declare ISO-8859-1 read as cp1252)
// and the legacy "tabelle/alert.txt" (one alert per line, fields at "|"). Texts in memory are
// cp1252. Reading never deletes anything; an unreadable file is moved aside and reported, so
// the next save cannot overwrite it.
#include "alerts/alert_data.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

std::string WriteAlertXml(const std::vector<TDatiAlert>& alerts);
// False when the text is not an alert file (not XML, or no "alerts" element).
bool ReadAlertXml(std::string_view bytes, std::vector<TDatiAlert>& out);
std::vector<TDatiAlert> ReadLegacyAlerts(std::string_view text);

// "1234.5" or "1234,5" (the decimal separator of whoever wrote it); 0 when not a number.
double ReadLimit(std::string_view text);

struct AlertLoadResult {
    std::vector<TDatiAlert> alerts;
    // cp1252, for the user: "Il file ... non è un file di definizione alert valido."; empty
    // when all went well (a missing file included).
    std::string message;
    std::filesystem::path moved_to; // where an unreadable file was put aside
    // The unreadable file could not be moved aside: saving would overwrite it.
    bool saves_blocked = false;
    bool from_legacy = false;
};

// CaricaAlert: alert.xml of `tabelle`, else the legacy alert.txt.
AlertLoadResult CaricaAlert(const std::filesystem::path& tabelle);
// SalvaAlert: alert.xml written atomically, its previous version kept as alert.xml.bak; then a
// legacy alert.txt is renamed alert.txt.bak (it was converted). False + why on failure.
bool SalvaAlert(const std::filesystem::path& tabelle, const std::vector<TDatiAlert>& alerts,
                std::string* error);

} // namespace velq
