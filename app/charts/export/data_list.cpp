/*
 * Keeps the list of subjects a data list can show, together with the columns and cell texts of the
 * chosen one. Refill rebuilds the entries from the studio manager's studies and tries to keep the
 * previous choice by study name and line. BuildColumns sets columns_ from the kind Resolve gives
 * for the choice. Resolve looks the chosen study up by name on every call, so RowCount, Cell and
 * Row follow the current studies and period. CellOf picks values by column position, so columns_
 * has to be rebuilt, through Refill or Choose, whenever the entries, the choice or the period
 * change.
 */
#include "charts/export/data_list.h"

#include "base/numbers.h"
#include "charts/history/chart_period.h"
#include "charts/history/data_collection.h"
#include "charts/studies/studio_manager.h"
#include "quotes/quote_formatter.h"

#include <algorithm>
#include <cmath>

namespace velq {
namespace {

constexpr int kPriceValueType = 0;
constexpr int kVolumeValueType = 5;

ListColumn Left(const char* caption, int width) {
    return {caption, width, ColumnAlign::Left};
}
ListColumn Right(const char* caption, int width) {
    return {caption, width, ColumnAlign::Right};
}

} // namespace

// Only references to the manager and the histories are kept, so both must outlive the list.
DataList::DataList(TStudioManager& manager, const TMyDataCollection& histories,
                   DisplaySeparators separators)
    : manager_(manager), histories_(histories), separators_(separators) {}

bool DataList::Refill() {
    // Remembers the chosen entry by study name and line so the choice survives the rebuild; a
    // default entry has an empty study name.
    DataListEntry previous;
    if (chosen_ >= 0)
        previous = entries_[static_cast<std::size_t>(chosen_)];
    entries_.clear();
    // Interactive studies are skipped. A security whose value type is the price one is listed
    // under the manager's title, any other security as name-code, and every other study once per
    // line as short title-line caption.
    for (std::size_t i = 0; i < manager_.StudyCount(); ++i) {
        const TStudio* s = manager_.StudyAt(i);
        if (s->IsInteractive())
            continue;
        if (s->IsSecurity() && s->ValueType() == kPriceValueType) {
            entries_.push_back({manager_.Title(*s), s->Name(), -1});
        } else if (s->IsSecurity()) {
            entries_.push_back({s->Name() + "-" + s->Code, s->Name(), -1});
        } else {
            const std::string short_title = manager_.ShortTitle(*s, true);
            for (std::size_t k = 0; k < s->Lines.size(); ++k)
                entries_.push_back(
                    {short_title + "-" + s->Lines[k].Caption, s->Name(), static_cast<int>(k)});
        }
    }
    // When the previous choice is gone, the first entry is chosen, or -1 if there are none.
    chosen_ = entries_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].study == previous.study && entries_[i].line == previous.line) {
            chosen_ = static_cast<int>(i);
            break;
        }
    // Changed when the choice moved to another study or line, or when the list is now empty but
    // something was chosen before; an empty list following an empty list counts as unchanged.
    const bool changed =
        chosen_ < 0 ? !previous.study.empty()
                    : entries_[static_cast<std::size_t>(chosen_)].study != previous.study ||
                          entries_[static_cast<std::size_t>(chosen_)].line != previous.line;
    // The same subject in another period may have other columns.
    const std::vector<ListColumn> before = std::move(columns_);
    // columns_ is moved out first so the new columns can be compared with the old ones.
    BuildColumns();
    const auto same = [](const ListColumn& a, const ListColumn& b) {
        return a.caption == b.caption && a.width == b.width;
    };
    // Also true when column captions or widths differ, so the caller can redraw on either change;
    // alignment alone is not compared.
    return changed ||
           !std::equal(before.begin(), before.end(), columns_.begin(), columns_.end(), same);
}

// An out-of-range index leaves the choice as it is and returns false.
bool DataList::Choose(std::size_t index) {
    if (index >= entries_.size())
        return false;
    chosen_ = static_cast<int>(index);
    BuildColumns();
    return true;
}

bool DataList::ChooseStudy(const TStudio& study) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].study == study.Name())
            return Choose(i);
    return false;
}

const TStudio* DataList::Subject() const {
    return Resolve().study;
}

void DataList::SetSeparators(DisplaySeparators separators) {
    separators_ = separators;
}

// Gives kind None with a null study when nothing is chosen, when the study no longer exists, or
// when the line index or its series is missing.
DataList::Resolved DataList::Resolve() const {
    if (chosen_ < 0)
        return {};
    const DataListEntry& e = entries_[static_cast<std::size_t>(chosen_)];
    // By name: the study may have been removed since the choice was made.
    const TStudio* s = manager_.FindStudy(e.study);
    if (s == nullptr)
        return {};
    if (s->IsSecurity()) {
        // A volume-valued security is Volume whatever the period; otherwise the history period
        // picks the tick, intraday or daily price kind.
        if (s->ValueType() == kVolumeValueType)
            return {s, Kind::Volume};
        const int period = histories_.Period();
        if (period == kPeriodTick)
            return {s, Kind::PriceTick};
        return {s, IsIntraday(period) ? Kind::PriceIntraday : Kind::PriceDaily};
    }
    if (e.line < 0 || static_cast<std::size_t>(e.line) >= s->Lines.size() ||
        s->Lines[static_cast<std::size_t>(e.line)].Series == nullptr)
        return {};
    const bool candle = s->Lines[static_cast<std::size_t>(e.line)].Kind == VELQ_LINE_CANDLE;
    return {s, candle ? Kind::Candle : Kind::Line};
}

void DataList::BuildColumns() {
    columns_.clear();
    const Resolved r = Resolve();
    // Candle, volume and line subjects use a date column whose caption and width depend only on
    // whether the period is intraday.
    const bool daily = !IsIntraday(histories_.Period());
    switch (r.kind) {
    case Kind::None:
        break;
    case Kind::PriceTick:
        columns_ = {Left("Data e ora", 100), Right("Prezzo", 60), Right("Q.t\xE0", 70)};
        break;
    case Kind::PriceIntraday:
        columns_ = {Left("Data e ora", 70), Right("Pr. medio", 70), Right("Q.t\xE0", 70),
                    Right("Apert.", 60),    Right("Max", 60),       Right("Min", 60),
                    Right("Chius.", 60)};
        break;
    case Kind::PriceDaily:
        columns_ = {Left("Data", 70), Right("Apert.", 60), Right("Max", 60),
                    Right("Min", 60), Right("Chius.", 60), Right("Q.t\xE0", 70)};
        break;
    case Kind::Candle:
        columns_ = {daily ? Left("Data", 70) : Left("Data e ora", 100), Right("Apert.", 60),
                    Right("Max", 60), Right("Min", 60), Right("Chius.", 60)};
        break;
    case Kind::Volume:
    case Kind::Line:
        columns_ = {daily ? Left("Data", 70) : Left("Data e ora", 100), Right("Valore", 60)};
        break;
    }
}

std::size_t DataList::RowCount() const {
    return CountOf(Resolve());
}

// A security counts its host's bars, or zero without data; a line counts its series' points. A
// resolved study guarantees that chosen_ and the line index are valid here.
std::size_t DataList::CountOf(const Resolved& r) const {
    if (r.study == nullptr)
        return 0;
    if (r.study->IsSecurity())
        return r.study->Host->data ? r.study->Host->data->Count() : 0;
    const std::size_t line =
        static_cast<std::size_t>(entries_[static_cast<std::size_t>(chosen_)].line);
    return r.study->Lines[line].Series->Count();
}

// Uses the period's date format followed by its time format, and tick periods always get seconds;
// an unknown period gives empty text.
std::string DataList::TimeText(double time) const {
    const PeriodInfo* p = FindPeriod(histories_.Period());
    if (p == nullptr)
        return std::string();
    std::string format(p->date_format);
    if (p->code == kPeriodTick)
        format += " hh:mm:ss";
    else if (!p->time_format.empty())
        format += " " + std::string(p->time_format);
    return FormatOleDate(time, format);
}

double DataList::PointTime(double x) const {
    // On the compact axis a point's x is its bar index.
    if (manager_.Host().TimeIsDate())
        return x;
    // When the axis is not in dates, x is converted to a date through the histories.
    return histories_.IndexToDate(x);
}

std::string DataList::SecurityValue(double value) const {
    if (!std::isfinite(value))
        return std::string();
    // Zero is written as plain "0" without the formatter, and NaN or infinity as an empty cell.
    if (value == 0)
        return "0";
    return QuoteFormatter(separators_.decimal, separators_.thousands).Number(value);
}

std::string DataList::SeriesValue(double value) const {
    if (!std::isfinite(value))
        return std::string();
    // Four decimals, then the point is replaced by the display decimal separator: 1.5 with ','
    // gives "1,5000".
    std::string text = FormatFixed(value, 4);
    for (char& c : text)
        if (c == '.')
            c = separators_.decimal;
    return text;
}

// Resolves once and checks the row against the resolved count; a row out of range gives an empty
// string.
std::string DataList::Cell(std::size_t row, std::size_t column) const {
    const Resolved r = Resolve();
    if (row >= CountOf(r))
        return std::string();
    return CellOf(r, row, column);
}

std::string DataList::CellOf(const Resolved& r, std::size_t row, std::size_t column) const {
    if (r.study == nullptr || column >= columns_.size())
        return std::string();
    if (r.study->IsSecurity()) {
        const Bar b = r.study->Host->data->BarAt(row);
        if (column == 0)
            return TimeText(b.time);
        switch (r.kind) {
        case Kind::PriceTick: {
            // Column 0 is the time, so column c reads v[c - 1], in the order of BuildColumns'
            // captions.
            const double v[] = {b.close, b.volume};
            return SecurityValue(v[column - 1]);
        }
        case Kind::PriceIntraday: {
            const double v[] = {b.average, b.volume, b.open, b.high, b.low, b.close};
            return SecurityValue(v[column - 1]);
        }
        case Kind::PriceDaily: {
            const double v[] = {b.open, b.high, b.low, b.close, b.volume};
            return SecurityValue(v[column - 1]);
        }
        default:
            // The volume kind has a single value column, which shows the bar's volume.
            return SecurityValue(b.volume);
        }
    }
    const std::size_t line =
        static_cast<std::size_t>(entries_[static_cast<std::size_t>(chosen_)].line);
    const HostSeries& s = *r.study->Lines[line].Series;
    if (column == 0)
        return TimeText(PointTime(s.x[row]));
    if (r.kind == Kind::Candle) {
        // A candle series keeps its close in y; the other columns may be absent.
        const auto at = [&](const SharedColumn& v) {
            // A missing or short open, high or low column falls back to the close.
            return row < v.size() ? v[row] : s.y[row];
        };
        const double v[] = {at(s.open), at(s.high), at(s.low), s.y[row]};
        return SeriesValue(v[column - 1]);
    }
    return SeriesValue(s.y[row]);
}

// Resolves once for the whole row instead of once per cell.
std::vector<std::string> DataList::Row(std::size_t row) const {
    std::vector<std::string> cells;
    const Resolved r = Resolve();
    if (row >= CountOf(r))
        return cells;
    cells.reserve(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c)
        cells.push_back(CellOf(r, row, c));
    return cells;
}

// Says whether the selection should move to the new last row. With old count 5 and row 4 selected
// (the old last), a new count of 7 gives 6; row 5 selected with new count 7 (second to last) also
// gives 6. No selection, an empty list or a selection already on the last row gives nullopt.
std::optional<std::size_t> FollowLastRow(std::optional<std::size_t> selected, std::size_t old_count,
                                         std::size_t new_count) {
    if (!selected || new_count == 0)
        return std::nullopt;
    const bool was_last = old_count > 0 && *selected == old_count - 1;
    const bool before_last = new_count >= 2 && *selected == new_count - 2;
    if ((was_last || before_last) && *selected != new_count - 1)
        return new_count - 1;
    return std::nullopt;
}

} // namespace velq
