#pragma once
// The chart-data exchange on the service line: request and close lines, and the parsing of
// the BEGIN, data and END answer lines. Plain C++, bounded: a malformed line yields
// nullopt or fewer records, never a fault.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

// "GRAF_TK h|code|ALLTICK|from|to" or "GRAF_DS ..."; nullopt for an unsafe code or an
// unknown period. The line has no terminator (the sender adds CR LF).
std::optional<std::string> BuildHistoryRequest(long long handle, std::string_view code, int period,
                                               std::string_view from, std::string_view to);
std::string BuildHistoryClose(long long handle);

// "yyyymmddhhnnss" and "yyyymmdd" of an OLE date.
std::string StampText(double ole);
std::string DayText(double ole);

enum class HistoryLineKind { Begin, Bars, Ticks, End };

struct HistoryLine {
    HistoryLineKind kind = HistoryLineKind::Begin;
    bool ticks = false; // GRAF_TK
    long long handle = 0;
    std::string code;
    // Begin
    double previous_reference = 0;
    bool no_volume = false;
    std::string period; // Begin and End: the keyword (may be empty)
    // End
    bool last = false;
    // Bars / Ticks: the records after the code, as received
    std::string_view records;
};

// nullopt when the line is not a chart-data answer or its handle is not a number.
// `records` points into `line`.
std::optional<HistoryLine> ParseHistoryLine(std::string_view line);

struct HistoryRecord {
    double time = 0;
    double average = 0, volume = 0, open = 0, high = 0, low = 0, close = 0;
};

// Reads the records of a data line (7 fields a bar, 3 a trade after expanding the compact
// notation). The first time is absolute, later ones are day offsets from it. Records with a
// zero time are skipped; at most max_records are delivered. `today` (OLE) fills missing
// or invalid date parts. Returns the number of records delivered.
std::size_t ReadHistoryRecords(std::string_view records, bool ticks, double today,
                               const std::function<void(const HistoryRecord&)>& sink,
                               std::size_t max_records = 100000);

// The absolute time of a record: "yyyymmddhhnnss", shorter texts allowed.
double ParseStamp(std::string_view text, double today);

} // namespace velq
