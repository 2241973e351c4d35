/*
 * Keeps one account's composition ready for display. Rebuild copies the account's movements from a
 * PortfolioBook, walks them into holdings, rows and totals, and overlays the latest quotes. After
 * that, OnRecord applies live quote updates to the holders kept per code, revalues any affected
 * row and adjusts the totals in place. It collects the touched rows until OnLineEnd reports them
 * through the changed callback.
 */
#include "portfolio/portfolio_view.h"

#include "quotes/last_quotes.h"

#include <algorithm>

namespace velq {

// holders_ is left alone, so quote data gathered for a code survives a rebuild.
void PortfolioAccountView::Clear() {
    conto_.clear();
    commissioni_ = 0;
    movements_.clear();
    walk_ = {};
    rows_.clear();
    row_of_.clear();
    codes_.clear();
    dirty_.clear();
    totals_ = {};
}

void PortfolioAccountView::Rebuild(const PortfolioBook& book, const std::string& conto) {
    Clear();
    conto_ = conto;
    const TPortafAcct* account = book.FindAccount(conto);
    // Every estimate uses the account's default rate, from the first build on.
    commissioni_ = account != nullptr ? Finite(account->Commissioni) : 0.0;
    for (const TPortafMov* m : book.MovementsOf(conto))
        movements_.push_back(*m);
    // Pointers are taken only after every push, when movements_ no longer reallocates.
    std::vector<const TPortafMov*> pointers;
    pointers.reserve(movements_.size());
    for (const TPortafMov& m : movements_)
        pointers.push_back(&m);
    walk_ = WalkAccount(pointers);

    for (const Holding& h : walk_.holdings) {
        codes_.push_back(h.codice);
        auto [it, added] = holders_.try_emplace(h.codice);
        TTitObj& holder = it->second;
        // A holder's code and description are set only when the holder is first created.
        if (added) {
            holder.Codice = h.codice;
            holder.Descrizione = h.descrizione;
        }
        if (last_) {
            // Only quotes that have received updates are used, and a zero last price or trade time
            // keeps the stored one.
            if (const LastQuote* q = last_(h.codice); q != nullptr && q->updates > 0) {
                if (q->last != 0)
                    holder.Last = q->last;
                holder.ChangePct = q->change_pct;
                if (q->trade_time != 0)
                    holder.TradeTime = q->trade_time;
            }
        }
        // Codes with nothing held still get a holder and stay in codes_, but get no row.
        if (h.pos.Giacenza > 0) {
            row_of_[h.codice] = static_cast<int>(rows_.size());
            rows_.push_back(ComposeRow(h, &holder, commissioni_));
        }
    }
    Retotal();
}

void PortfolioAccountView::Retotal() {
    totals_ = Totali(rows_, walk_.liquidita, walk_.profitti);
}

void PortfolioAccountView::AppendCodes(std::vector<std::string>& codes) const {
    codes.insert(codes.end(), codes_.begin(), codes_.end());
}

const TTitObj* PortfolioAccountView::Holder(std::string_view code) const {
    const auto it = holders_.find(code);
    return it == holders_.end() ? nullptr : &it->second;
}

double PortfolioAccountView::HoldingOf(std::string_view code) const {
    const auto it = row_of_.find(code);
    // A code with no row, including one held in zero quantity, reads 0.
    return it == row_of_.end() ? 0.0 : rows_[static_cast<std::size_t>(it->second)].qta;
}

void PortfolioAccountView::OnRecord(const QuoteRecord& record) {
    if (codes_.empty())
        return;
    const auto it = holders_.find(record.code);
    if (it == holders_.end())
        return;
    TTitObj& holder = it->second;
    bool changed = false;
    for (const QuoteUpdate& u : record.updates) {
        switch (u.field) {
        case QuoteField::Last:
            // A zero last price is ignored, and a zero number2 keeps the old trade time.
            if (u.number != 0) {
                holder.Last = u.number;
                if (u.number2 != 0)
                    holder.TradeTime = u.number2;
                changed = true;
            }
            break;
        case QuoteField::TradeTime:
            holder.TradeTime = u.number;
            changed = true;
            break;
        case QuoteField::ChangePct:
            holder.ChangePct = u.number;
            changed = true;
            break;
        case QuoteField::MarketType:
            holder.MarketType = std::string(u.text.view());
            changed = true;
            break;
        default:
            break;
        }
    }
    if (!changed)
        return;
    const auto row = row_of_.find(record.code);
    // A holder without a row, such as a code held at zero, stores the quote but leaves the totals
    // unchanged.
    if (row == row_of_.end())
        return;
    CompositionRow& r = rows_[static_cast<std::size_t>(row->second)];
    const double before = r.attuale;
    RevalueRow(r, holder, commissioni_);
    // The totals move by the row's difference instead of a full Retotal: Attuale of 5000, with a
    // row going from 1000 to 1100, becomes 5100, and Capitale follows as Attuale plus Liquidita.
    totals_.Attuale = Finite(totals_.Attuale - before + r.attuale);
    totals_.Capitale = Finite(totals_.Attuale + totals_.Liquidita);
    // Each row index is listed once per line, however many updates touched it.
    if (std::find(dirty_.begin(), dirty_.end(), row->second) == dirty_.end())
        dirty_.push_back(row->second);
}

void PortfolioAccountView::OnLineEnd() {
    if (dirty_.empty())
        return;
    std::vector<int> rows;
    // dirty_ is emptied before the callback runs, so rows marked during it are reported at the
    // next line end.
    rows.swap(dirty_);
    if (changed_)
        changed_(rows);
}

} // namespace velq
