#include "quotes/quote_row_state.h"

#include <cmath>

namespace velq {
namespace {

class RowApplier {
public:
    RowApplier(QuoteRowState& row, QuoteCellWriter& cells, const QuoteFormatter& fmt,
               const RowApplyOptions& options)
        : row_(row), cells_(cells), fmt_(fmt), options_(options) {}

    void Apply(const QuoteRecord& record);

private:
    void Cell(QuoteColumn column, std::string_view text) { cells_.SetCell(column, -1, text); }
    void Tick(double& stored, int& fade, char& trend, double value);
    void NetChange();
    void Performance();
    void PerformanceOf(int which, double reference, double price);
    void ControlChange();

    QuoteRowState& row_;
    QuoteCellWriter& cells_;
    const QuoteFormatter& fmt_;
    const RowApplyOptions& options_;
    char buf_[kMaxDisplayText];
};

// The first value never flashes; an equal value leaves the mark as it was.
void RowApplier::Tick(double& stored, int& fade, char& trend, double value) {
    if (stored != 0 && options_.tick_colouring && value != stored) {
        fade = kTickFadeSteps;
        trend = value > stored ? '+' : '-';
    }
    stored = value;
}

void RowApplier::NetChange() {
    const double price = row_.Last != 0 ? row_.Last : row_.Open;
    if (row_.PrevClose == 0 || price == 0)
        return;
    Cell(QuoteColumn::CO_VARNETTA, {buf_, fmt_.SignedChange(price - row_.PrevClose, buf_)});
}

constexpr QuoteColumn kPerfColumns[5] = {QuoteColumn::CO_PERF_1SETTIMANA,
                                         QuoteColumn::CO_PERF_1MESE, QuoteColumn::CO_PERF_3MESI,
                                         QuoteColumn::CO_PERF_6MESI, QuoteColumn::CO_PERF_1ANNO};

// Performance over the reference `which` (0 week .. 4 year); empty when either price is 0.
void RowApplier::PerformanceOf(int which, double reference, double price) {
    const auto bit = static_cast<std::uint8_t>(1u << which);
    if (reference == 0 || price == 0) {
        if (row_.perf_cells_filled & bit)
            Cell(kPerfColumns[which], {});
        row_.perf_cells_filled = static_cast<std::uint8_t>(row_.perf_cells_filled & ~bit);
        return;
    }
    Cell(kPerfColumns[which], {buf_, fmt_.Percent((price / reference - 1) * 100, buf_)});
    row_.perf_cells_filled = static_cast<std::uint8_t>(row_.perf_cells_filled | bit);
}

double PerformancePrice(const QuoteRowState& row) {
    return row.Last != 0 ? row.Last : row.Open != 0 ? row.Open : row.PrevClose;
}

void RowApplier::Performance() {
    const double price = PerformancePrice(row_);
    const double refs[5] = {row_.RefWeek, row_.RefMonth, row_.Ref3Months, row_.Ref6Months,
                            row_.RefYear};
    for (int i = 0; i < 5; ++i)
        PerformanceOf(i, refs[i], price);
}

void RowApplier::ControlChange() {
    if (row_.ControlPrice == 0 || row_.Last == 0)
        return;
    row_.ControlChangePct = (row_.Last - row_.ControlPrice) / row_.ControlPrice * 100;
    Cell(QuoteColumn::CO_VARCONTROLLO, {buf_, fmt_.Percent(row_.ControlChangePct, buf_)});
}

void RowApplier::Apply(const QuoteRecord& record) {
    if (record.opens)
        Cell(QuoteColumn::CO_CODICE, record.display_code);
    for (const QuoteUpdate& u : record.updates) {
        switch (u.field) {
        case QuoteField::Book:
        case QuoteField::BookLevel:
            break; // depth windows take these; the row has the level-1 updates that follow
        case QuoteField::Bid:
            Tick(row_.Bid, row_.BidFade, row_.BidTrend, u.number);
            Cell(u.column, u.text);
            break;
        case QuoteField::Ask:
            Tick(row_.Ask, row_.AskFade, row_.AskTrend, u.number);
            Cell(u.column, u.text);
            break;
        case QuoteField::PrevClose:
            row_.PrevClose = u.number;
            Cell(u.column, u.text);
            NetChange();
            break;
        case QuoteField::Open:
            row_.Open = u.number;
            Cell(u.column, u.text);
            Performance();
            break;
        case QuoteField::ChangePct:
            row_.ChangePct = u.number;
            Cell(u.column, ChangeCellIsBlank(u.number, row_) ? std::string_view() : u.text);
            NetChange();
            break;
        case QuoteField::Last: {
            row_.LastTrend = u.mark;
            if ((u.mark == '+' || u.mark == '-') && options_.tick_colouring)
                row_.LastFade = kTickFadeSteps;
            row_.Last = u.number;
            row_.LastTime = u.number2;
            const char trend[1] = {u.mark};
            Cell(QuoteColumn::CO_TENDENZA,
                 u.mark == ' ' ? std::string_view() : std::string_view(trend, 1));
            Cell(u.column, u.text);
            NetChange();
            Performance();
            ControlChange();
            break;
        }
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
            Cell(u.column, u.text);
            ControlChange();
            break;
        case QuoteField::Isin:
            row_.Isin.assign(u.text);
            Cell(u.column, u.text);
            break;
        case QuoteField::ExtraText:
            row_.ExtraText.assign(u.text);
            break;
        case QuoteField::Underlying:
            row_.UnderlyingCode.assign(u.raw);
            row_.UnderlyingName.assign(u.text);
            Cell(u.column, u.text);
            break;
        case QuoteField::Issuer:
            row_.IssuerCode.assign(u.raw);
            Cell(u.column, u.text);
            break;
        case QuoteField::Nature:
            row_.NaturaCode.assign(u.raw);
            Cell(u.column, u.text);
            break;
        case QuoteField::MarketGroup:
            row_.GroupCode.assign(u.raw);
            Cell(u.column, u.text);
            break;
        case QuoteField::LevelInfo:
            row_.LevelCount = u.level;
            if (u.level > 0)
                row_.LevelKind = u.mark;
            break;
        case QuoteField::Generic:
            cells_.SetCell(u.column, u.column_index, u.text);
            for (int i = 0; i < 5; ++i) {
                if (u.column == kPerfColumns[i]) // ours to clear again at the next trade
                    row_.perf_cells_filled =
                        static_cast<std::uint8_t>(row_.perf_cells_filled | (1u << i));
            }
            break;
        default:
            if (u.column != QuoteColumn::None)
                Cell(u.column, u.text);
            break;
        }
    }
}

} // namespace

QuoteRowState::QuoteRowState(std::string_view code) {
    if (code.size() >= 2 && code[0] == 'F' && code[1] == 'C')
        LevelKind = 'F';
}

bool ChangeCellIsBlank(double change_pct, const QuoteRowState& row) {
    return std::fabs(change_pct) <= 0.01 && row.Open == 0 && row.Last == 0;
}

void ApplyQuoteRecord(QuoteRowState& row, const QuoteRecord& record, QuoteCellWriter& cells,
                      const QuoteFormatter& formatter, const RowApplyOptions& options) {
    RowApplier(row, cells, formatter, options).Apply(record);
}

} // namespace velq
