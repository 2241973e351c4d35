#pragma once
// How a decoded record changes a grid row: its kept figures (QuoteRowState) and its cells. A
// template over the cell store, so that a grid's own store is called directly, without a
// virtual call or a copy per cell; ApplyQuoteRecord (quote_row_state.h) is the same rules for
// any QuoteCellWriter.
//
// `Cells` has: void SetCell(QuoteColumn column, int column_index, const DisplayValue& value),
// where column_index is the catalogue index of a catalogue-addressed field and -1 otherwise, and
// the texts of Text values are valid during the call only.
#include "quotes/quote_row_state.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace velq {
namespace detail {

inline constexpr QuoteColumn kPerfColumns[5] = {
    QuoteColumn::CO_PERF_1SETTIMANA, QuoteColumn::CO_PERF_1MESE, QuoteColumn::CO_PERF_3MESI,
    QuoteColumn::CO_PERF_6MESI, QuoteColumn::CO_PERF_1ANNO};

inline double PerformancePrice(const QuoteRowState& row) {
    return row.Last != 0 ? row.Last : row.Open != 0 ? row.Open : row.PrevClose;
}

// The trend cell's texts; static, so a cell store may keep the view.
inline DisplayValue TrendValue(char mark) {
    switch (mark) {
    case '+':
        return DisplayValue::OfText("+");
    case '=':
        return DisplayValue::OfText("=");
    case '-':
        return DisplayValue::OfText("-");
    case ' ':
        return DisplayValue();
    default:
        return DisplayValue::OfText("?");
    }
}

// Fields whose whole effect on a row is their own cell.
constexpr std::array<bool, static_cast<std::size_t>(QuoteField::Count)> MakeCellOnly() {
    std::array<bool, static_cast<std::size_t>(QuoteField::Count)> t{};
    for (const QuoteField f : {QuoteField::TradeTime,
                               QuoteField::TotalVolume,
                               QuoteField::LastVolume,
                               QuoteField::Trades,
                               QuoteField::Turnover,
                               QuoteField::BidVolume,
                               QuoteField::AskVolume,
                               QuoteField::Low,
                               QuoteField::High,
                               QuoteField::Phase,
                               QuoteField::AverageVolume,
                               QuoteField::MonthlyAveragePrice,
                               QuoteField::HalfYearAveragePrice,
                               QuoteField::YearLow,
                               QuoteField::YearHigh,
                               QuoteField::NextOpen,
                               QuoteField::OpenInterest,
                               QuoteField::ClosePrice,
                               QuoteField::LastPriceDate,
                               QuoteField::MarketType,
                               QuoteField::Segment,
                               QuoteField::Capitalisation,
                               QuoteField::ShareCapital,
                               QuoteField::ShareCount,
                               QuoteField::ReferencePrice,
                               QuoteField::ExpiryDate,
                               QuoteField::OfficialPrice,
                               QuoteField::LastPriceValue})
        t[static_cast<std::size_t>(f)] = true;
    return t;
}
inline constexpr auto kCellOnly = MakeCellOnly();

template <class Cells> class RowApplier {
public:
    RowApplier(QuoteRowState& row, Cells& cells) : row_(row), cells_(cells) {}

    void Apply(const QuoteRecord& record);

private:
    [[gnu::always_inline]] void Cell(QuoteColumn column, const DisplayValue& value) {
        cells_.SetCell(column, -1, value);
    }

    void NetChange() {
        const double price = row_.Last != 0 ? row_.Last : row_.Open;
        if (row_.PrevClose == 0 || price == 0)
            return;
        Cell(QuoteColumn::CO_VARNETTA,
             DisplayValue::Of(DisplayFormat::SignedChange, price - row_.PrevClose));
    }

    // Performance over the reference `which` (0 week .. 4 year); empty when either price is 0.
    void PerformanceOf(int which, double reference, double price) {
        const auto bit = static_cast<std::uint8_t>(1u << which);
        if (reference == 0 || price == 0) {
            if (row_.perf_cells_filled & bit)
                Cell(kPerfColumns[which], DisplayValue());
            row_.perf_cells_filled = static_cast<std::uint8_t>(row_.perf_cells_filled & ~bit);
            return;
        }
        Cell(kPerfColumns[which],
             DisplayValue::Of(DisplayFormat::Percent, (price / reference - 1) * 100));
        row_.perf_cells_filled = static_cast<std::uint8_t>(row_.perf_cells_filled | bit);
    }

    void Performance() {
        const double price = PerformancePrice(row_);
        const double refs[5] = {row_.RefWeek, row_.RefMonth, row_.Ref3Months, row_.Ref6Months,
                                row_.RefYear};
        for (int i = 0; i < 5; ++i) {
            // Nothing to write or clear for a reference the row never had.
            if (refs[i] != 0 || (row_.perf_cells_filled & (1u << i)) != 0)
                PerformanceOf(i, refs[i], price);
        }
    }

    void ControlChange() {
        if (row_.ControlPrice == 0 || row_.Last == 0)
            return;
        row_.ControlChangePct = (row_.Last - row_.ControlPrice) / row_.ControlPrice * 100;
        Cell(QuoteColumn::CO_VARCONTROLLO,
             DisplayValue::Of(DisplayFormat::Percent, row_.ControlChangePct));
    }

    QuoteRowState& row_;
    Cells& cells_;
};

template <class Cells> void RowApplier<Cells>::Apply(const QuoteRecord& record) {
    if (record.opens)
        Cell(QuoteColumn::CO_CODICE, DisplayValue::OfText(record.display_code));
    for (const QuoteUpdate& u : record.updates) {
        // Most fields only fill their cell: one test for them, before the rules of the others.
        if (kCellOnly[static_cast<std::size_t>(u.field)]) {
            if (u.column != QuoteColumn::None)
                Cell(u.column, u.text.value());
            continue;
        }
        switch (u.field) {
        case QuoteField::Book:
        case QuoteField::BookLevel:
            break; // depth windows take these; the row has the level-1 updates that follow
        case QuoteField::Bid:
            row_.Bid = u.number;
            Cell(u.column, u.text.value());
            break;
        case QuoteField::Ask:
            row_.Ask = u.number;
            Cell(u.column, u.text.value());
            break;
        case QuoteField::PrevClose:
            row_.PrevClose = u.number;
            Cell(u.column, u.text.value());
            NetChange();
            break;
        case QuoteField::Open:
            row_.Open = u.number;
            Cell(u.column, u.text.value());
            Performance();
            break;
        case QuoteField::ChangePct:
            row_.ChangePct = u.number;
            Cell(u.column, ChangeCellIsBlank(u.number, row_) ? DisplayValue() : u.text.value());
            NetChange();
            break;
        case QuoteField::Last:
            // The trend cell shows the mark alone: it changes only when the mark does.
            if (u.mark != row_.LastTrend)
                Cell(QuoteColumn::CO_TENDENZA, TrendValue(u.mark));
            row_.LastTrend = u.mark;
            row_.Last = u.number;
            row_.LastTime = u.number2;
            Cell(u.column, u.text.value());
            NetChange();
            Performance();
            ControlChange();
            break;
        case QuoteField::RefWeek:
        case QuoteField::RefMonth:
        case QuoteField::Ref3Months:
        case QuoteField::Ref6Months:
        case QuoteField::RefYear: {
            double* refs[] = {&row_.RefWeek, &row_.RefMonth, &row_.Ref3Months, &row_.Ref6Months,
                              &row_.RefYear};
            const int which = static_cast<int>(u.field) - static_cast<int>(QuoteField::RefWeek);
            *refs[which] = u.number;
            // A new reference always writes its cell, empty or not.
            row_.perf_cells_filled =
                static_cast<std::uint8_t>(row_.perf_cells_filled | (1u << which));
            PerformanceOf(which, u.number, PerformancePrice(row_));
            break;
        }
        case QuoteField::ControlPrice:
            row_.ControlPrice = u.number;
            Cell(u.column, u.text.value());
            ControlChange();
            break;
        case QuoteField::Isin:
            row_.Isin.assign(u.text.view());
            Cell(u.column, u.text.value());
            break;
        case QuoteField::ExtraText:
            row_.ExtraText.assign(u.text.view());
            break;
        case QuoteField::Underlying:
            row_.UnderlyingCode.assign(u.raw);
            row_.UnderlyingName.assign(u.text.view());
            Cell(u.column, u.text.value());
            break;
        case QuoteField::Issuer:
            row_.IssuerCode.assign(u.raw);
            Cell(u.column, u.text.value());
            break;
        case QuoteField::Nature:
            row_.NaturaCode.assign(u.raw);
            Cell(u.column, u.text.value());
            break;
        case QuoteField::MarketGroup:
            row_.GroupCode.assign(u.raw);
            Cell(u.column, u.text.value());
            break;
        case QuoteField::LevelInfo:
            row_.LevelCount = u.level;
            if (u.level > 0)
                row_.LevelKind = u.mark;
            break;
        case QuoteField::Generic:
            cells_.SetCell(u.column, u.column_index, u.text.value());
            for (int i = 0; i < 5; ++i) {
                if (u.column == kPerfColumns[i]) // ours to clear again at the next trade
                    row_.perf_cells_filled =
                        static_cast<std::uint8_t>(row_.perf_cells_filled | (1u << i));
            }
            break;
        default:
            if (u.column != QuoteColumn::None)
                Cell(u.column, u.text.value());
            break;
        }
    }
}

} // namespace detail

template <class Cells>
void ApplyQuoteRecordTo(QuoteRowState& row, const QuoteRecord& record, Cells& cells) {
    detail::RowApplier<Cells>(row, cells).Apply(record);
}

} // namespace velq
