/*
 * Builds request and close lines and parses the answers: ParseHistoryLine classifies a line and
 * splits its header fields, then ReadHistoryRecords turns the records of a Bars or Ticks line into
 * HistoryRecord values, with ParseStamp reading the first time. Fields are separated by '|', and
 * NextField and Digits never read past their text.
 */
#include "charts/history/history_codec.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/numbers.h"
#include "base/ole_date.h"
#include "charts/history/chart_period.h"
#include "quotes/wire_number.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace velq {
namespace {

// Next '|'-separated field; advances `rest`.
std::string_view NextField(std::string_view& rest) {
    // Without a '|' the whole rest is the field and rest becomes empty, ending the caller's loop.
    const std::size_t bar = rest.find('|');
    std::string_view field = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    return field;
}

int Digits(std::string_view text, std::size_t at, std::size_t n, int fallback) {
    // Text too short for the field gives the fallback; a non-digit gives -1, e.g. "20a4" as a year
    // fails the 1980 to 2107 check.
    if (at + n > text.size())
        return fallback;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

} // namespace

std::string StampText(double ole) {
    const auto p = DecodeOleDate(ole);
    // An undecodable date still yields a well-formed stamp.
    if (!p)
        return "19800101000000";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", p->year, p->month, p->day, p->hour,
                  p->minute, p->second);
    return buf;
}

std::string DayText(double ole) {
    return StampText(ole).substr(0, 8);
}

std::optional<std::string> BuildHistoryRequest(long long handle, std::string_view code, int period,
                                               std::string_view from, std::string_view to) {
    const PeriodInfo* info = FindPeriod(period);
    // A '|' inside from or to would shift the fields the service reads; the code is checked by
    // IsSafeCode.
    if (info == nullptr || !IsSafeCode(code) || from.find('|') != std::string_view::npos ||
        to.find('|') != std::string_view::npos)
        return std::nullopt;
    std::string line = period == kPeriodTick ? "GRAF_TK " : "GRAF_DS ";
    line += std::to_string(handle);
    line += '|';
    line += code;
    line += '|';
    line += info->keyword;
    line += '|';
    line += from;
    line += '|';
    line += to;
    return line;
}

std::string BuildHistoryClose(long long handle) {
    return "GRAF_CLOSE " + std::to_string(handle) + "|";
}

std::optional<HistoryLine> ParseHistoryLine(std::string_view line) {
    HistoryLine out;
    std::size_t skip = 0;
    // BEGIN and END match regardless of case, data lines only as written; skip is the command
    // word's length.
    if (StartsWithNoCase(line, "GRAF_DS-BEGIN") || StartsWithNoCase(line, "GRAF_TK-BEGIN")) {
        out.kind = HistoryLineKind::Begin;
        skip = 13;
    } else if (StartsWithNoCase(line, "GRAF_DS-END") || StartsWithNoCase(line, "GRAF_TK-END")) {
        out.kind = HistoryLineKind::End;
        skip = 11;
    } else if (line.starts_with("GRAF_DS:")) {
        out.kind = HistoryLineKind::Bars;
        skip = 8;
    } else if (line.starts_with("GRAF_TK:")) {
        out.kind = HistoryLineKind::Ticks;
        skip = 8;
    } else {
        return std::nullopt;
    }
    // A BEGIN or END line also says whether it belongs to a tick request.
    out.ticks = StartsWithNoCase(line, "GRAF_TK");
    // One separator character after the command word, then the trimmed payload.
    std::string_view rest = Trim(line.size() > skip ? line.substr(skip + 1) : std::string_view());
    // A missing or non-numeric handle rejects the line; the code may be empty.
    const auto handle = ParseInt(Trim(NextField(rest)));
    if (!handle)
        return std::nullopt;
    out.handle = *handle;
    out.code = std::string(Trim(NextField(rest)));
    switch (out.kind) {
    case HistoryLineKind::Begin:
        out.previous_reference = NumberFromWire(Trim(NextField(rest)));
        out.no_volume = Trim(NextField(rest)) == "NOVOL";
        out.period = std::string(Trim(NextField(rest)));
        break;
    case HistoryLineKind::End:
        out.period = std::string(Trim(NextField(rest)));
        out.last = Trim(NextField(rest)) == "LAST";
        break;
    default:
        // A view into the caller's line, which must outlive any use of records.
        out.records = rest;
        break;
    }
    return out;
}

double ParseStamp(std::string_view text, double today) {
    const auto now = DecodeOleDate(today);
    DateTimeParts d = now.value_or(DateTimeParts{});
    // Parts missing from a short text come from today, e.g. "yyyymm" takes today's day.
    const int year = Digits(text, 0, 4, d.year);
    const int month = Digits(text, 4, 2, d.month);
    const int day = Digits(text, 6, 2, d.day);
    // Year, month and day are accepted only together; any failure keeps all of today's date.
    if (year >= 1980 && year <= 2107 && IsValidDate(year, month, day)) {
        d.year = year;
        d.month = month;
        d.day = day;
    }
    // Time parts missing from the text are 0, so "yyyymmdd" gives midnight; an invalid time also
    // leaves midnight.
    d.hour = d.minute = d.second = d.millisecond = 0;
    const int hour = Digits(text, 8, 2, 0);
    const int minute = Digits(text, 10, 2, 0);
    const int second = Digits(text, 12, 2, 0);
    if (IsValidTime(hour, minute, second)) {
        d.hour = hour;
        d.minute = minute;
        d.second = second;
    }
    // 0 when the parts cannot be encoded; a first record with it is then skipped by
    // ReadHistoryRecords.
    return EncodeOleDate(d).value_or(0);
}

std::size_t ReadHistoryRecords(std::string_view records, bool ticks, double today,
                               const std::function<void(const HistoryRecord&)>& sink,
                               std::size_t max_records) {
    std::string expanded;
    if (ticks) {
        // The compact notation may grow the text: expand into a buffer of its own.
        expanded = ExpandSeparators(records);
        // records now views the local buffer, which lives until the function returns.
        records = expanded;
    }
    // After the time, a bar has average, volume, open, high, low and close; a trade has price and
    // volume.
    const std::size_t width = ticks ? 3 : 7;
    std::string_view f[7];
    double first = 0;
    bool have_first = false;
    std::size_t delivered = 0;
    std::string_view rest = records;
    while (!rest.empty() && delivered < max_records) {
        std::size_t got = 0;
        while (got < width && !rest.empty())
            f[got++] = NextField(rest);
        if (got < width)
            break; // an incomplete trailing record
        HistoryRecord r;
        // The first record's time is the reference even if that record is skipped below.
        if (!have_first) {
            first = ParseStamp(Trim(f[0]), today);
            have_first = true;
            r.time = first;
        } else {
            // Offsets are days rounded to 1e-9 of a day, e.g. 0.5 lands 12 hours after the first
            // time.
            const double offset = std::round(NumberFromWire(Trim(f[0])) * 1e9) / 1e9;
            r.time = first + offset;
        }
        if (ticks) {
            r.close = NumberFromWire(f[1]);
            r.volume = NumberFromWire(f[2]);
            // A trade becomes a bar whose prices all equal its price.
            r.open = r.high = r.low = r.average = r.close;
        } else {
            r.average = NumberFromWire(f[1]);
            r.volume = NumberFromWire(f[2]);
            r.open = NumberFromWire(f[3]);
            r.high = NumberFromWire(f[4]);
            r.low = NumberFromWire(f[5]);
            r.close = NumberFromWire(f[6]);
        }
        // Skipped records do not count toward max_records.
        if (r.time == 0 || !std::isfinite(r.time))
            continue;
        sink(r);
        ++delivered;
    }
    return delivered;
}

} // namespace velq
