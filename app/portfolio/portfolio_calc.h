#pragma once
// The arithmetic of an account, pure: the walk over its movements (running holding, average
// carrying price, realized profits, liquidity), the composition valued at the last prices, the
// totals of the status bar and the sums per market type of the chart. No value that is not
// finite leaves these functions: it becomes 0.
#include "portfolio/portfolio_records.h"

#include <string>
#include <vector>

namespace velq {

// Running position of one instrument while its movements are walked in order.
struct TPosizione {
    double Giacenza = 0;  // quantity held, never below 0
    double QtaCarico = 0; // quantity carried at the average price
    double PMC = 0;       // average carrying price
};

// A quote holder: what the composition needs of an instrument's live quote.
struct TTitObj {
    std::string Codice;
    std::string Descrizione;
    double Last = 0;
    double TradeTime = 0; // time of day of the last trade (fraction of a day)
    double ChangePct = 0;
    std::string MarketType; // name of the market type; "" until the service sent one
};

// One row of the "Movimenti" page. The optional columns are empty where has_* is false.
struct MovementRow {
    const TPortafMov* mov = nullptr;
    double importo = 0; // signed: negative for buys and withdrawals
    bool has_profit = false;
    double profitto = 0;
    bool has_giacenza = false;
    double giacenza = 0;
    bool has_pmc = false;
    double pmc = 0;
};

// An instrument of the account after the walk, in order of first appearance.
struct Holding {
    std::string codice;
    std::string descrizione; // of its first movement
    TPosizione pos;
    double profitti = 0;
};

struct AccountWalk {
    std::vector<MovementRow> rows;
    std::vector<Holding> holdings;
    double liquidita = 0;
    double profitti = 0;
};

// `movements` in list order (account, date, Id). The pointers must outlive the result.
AccountWalk WalkAccount(const std::vector<const TPortafMov*>& movements);

// One row of "Composizione portafogli".
struct CompositionRow {
    std::string codice;
    std::string descrizione;
    std::string market_type;
    double ultimo = 0;
    double ora = 0;
    double var = 0;
    double qta = 0;
    double pmc = 0;
    double storico = 0;
    double attuale = 0;
    double plus_minus = 0;
    double plus_minus_pct = 0; // 0 unless both the current and historical values are above 0
    double commissioni = 0;    // estimated sale commission at the account's default rate
    double rendimento = 0;     // attuale - storico - commissioni
};

// The row of a holding valued at its quote (null: not quoted yet, price 0).
CompositionRow ComposeRow(const Holding& holding, const TTitObj* quote, double commissioni_pct);
// Refreshes the quote-driven columns of a row in place.
void RevalueRow(CompositionRow& row, const TTitObj& quote, double commissioni_pct);

struct TTotaliConto {
    double Capitale = 0; // current value of every row + liquidity
    double Liquidita = 0;
    double Storico = 0;
    double Attuale = 0;
    double Profitti = 0;
};
TTotaliConto Totali(const std::vector<CompositionRow>& rows, double liquidita, double profitti);

// Historical and current value summed per market type ("Altro" when unknown).
struct TTipologia {
    std::string Nome;
    double Storico = 0;
    double Attuale = 0;
};
std::vector<TTipologia> PerTipologia(const std::vector<CompositionRow>& rows);

// x when finite, else 0.
double Finite(double x);

} // namespace velq
