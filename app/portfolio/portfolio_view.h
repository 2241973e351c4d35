#pragma once
// The selected account as the window shows it: the walk over its movements, its quote holders
// (TTitObj, one per instrument it ever traded) and its composition rows with the totals. It is
// the account's quote consumer: a record of a held code revalues that row and the totals, and
// nothing else; the window is told which rows changed once the line is decoded.
#include "portfolio/portfolio_book.h"
#include "portfolio/portfolio_calc.h"
#include "quotes/code_key.h"
#include "quotes/quote_record.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velq {

struct LastQuote;

class PortfolioAccountView final : public QuoteSink {
public:
    // The last quote the session kept of a code, to value rows before the first update.
    using LastQuoteOf = std::function<const LastQuote*(std::string_view code)>;
    // Rows (of Rows()) whose values changed with the last line; the totals changed too.
    using RowsChanged = std::function<void(const std::vector<int>& rows)>;

    void SetLastQuoteOf(LastQuoteOf last) { last_ = std::move(last); }
    void SetRowsChanged(RowsChanged changed) { changed_ = std::move(changed); }

    // Everything again for `conto` (movements, holders, rows, totals).
    void Rebuild(const PortfolioBook& book, const std::string& conto);
    void Clear();

    const std::string& Conto() const { return conto_; }
    double Commissioni() const { return commissioni_; }
    const AccountWalk& Walk() const { return walk_; }
    const std::vector<CompositionRow>& Rows() const { return rows_; }
    const TTotaliConto& Totals() const { return totals_; }
    const std::vector<TTipologia> Tipologie() const { return PerTipologia(rows_); }
    // The codes of the account's quote holders (the active set's share of the portfolio).
    void AppendCodes(std::vector<std::string>& codes) const;
    const TTitObj* Holder(std::string_view code) const;
    // The holding of a code (0 when none).
    double HoldingOf(std::string_view code) const;

    void OnRecord(const QuoteRecord& record) override;
    void OnLineEnd() override;

private:
    void Retotal();

    std::string conto_;
    double commissioni_ = 0;
    std::vector<TPortafMov> movements_; // the account's, copied so the walk's pointers stay valid
    AccountWalk walk_;
    std::vector<CompositionRow> rows_;
    TTotaliConto totals_;
    // Holders outlive rebuilds, so a market type sent once is not lost with a new movement.
    std::unordered_map<std::string, TTitObj, CodeKeyHash, CodeKeyEqual> holders_;
    std::unordered_map<std::string, int, CodeKeyHash, CodeKeyEqual> row_of_;
    std::vector<std::string> codes_;
    std::vector<int> dirty_;
    LastQuoteOf last_;
    RowsChanged changed_;
};

} // namespace velq
