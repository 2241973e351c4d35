/*
 * Computes an account's figures from its movements: WalkAccount replays them in list order into
 * running holdings, liquidity and realized profit, ComposeRow and RevalueRow value each holding at
 * a quote, and Totali and PerTipologia sum those rows. Every stored result passes through Finite,
 * so NaN or infinity becomes 0.
 */
#include "portfolio/portfolio_calc.h"

#include "base/ascii.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velq {

double Finite(double x) {
    return std::isfinite(x) ? x : 0.0;
}

AccountWalk WalkAccount(const std::vector<const TPortafMov*>& movements) {
    AccountWalk walk;
    std::map<std::string, std::size_t> index; // upper-cased code -> holding
    walk.rows.reserve(movements.size());
    for (const TPortafMov* m : movements) {
        MovementRow row;
        row.mov = m;
        // Liquidity sums every signed amount, trades or not.
        row.importo = Finite(Segno(*m) * Importo(*m));
        walk.liquidita += row.importo;
        if (IsTrade(*m)) {
            const std::string key = ToUpperAscii(m->Titolo);
            // Codes match ignoring case; the first movement's code and description name the
            // holding.
            auto [it, added] = index.emplace(key, walk.holdings.size());
            if (added)
                walk.holdings.push_back({m->Titolo, std::string(Trim(m->Descrizione)), {}, 0});
            Holding& h = walk.holdings[it->second];
            TPosizione& p = h.pos;
            const double q = Finite(m->Quantita), price = Finite(m->Prezzo);
            // Only 'A' is a buy; any other trade type is taken as a sale.
            if (m->Tipo == 'A') {
                p.Giacenza += q;
                if (p.Giacenza > 0) {
                    // Weighted average over the carried quantity: 10 held at 5 then 10 bought at 8
                    // gives (50 + 80) / 20 = 6.5; the > 0 check keeps a holding at or below 0 from
                    // being divided by.
                    p.PMC = Finite((p.PMC * p.QtaCarico + price * q) / p.Giacenza);
                    p.QtaCarico += q;
                }
                row.has_pmc = true;
            } else {
                row.has_profit = true;
                // Example: selling 5 at 10 with PMC 6.5 and Commissione 1 gives 17.5 - 0.5 = 17.
                row.profitto =
                    Finite((price - p.PMC) * q - price * q * Finite(m->Commissione) / 100);
                h.profitti += row.profitto;
                walk.profitti += row.profitto;
                p.Giacenza -= q;
                if (p.Giacenza > 0)
                    p.QtaCarico -= q;
            }
            // Selling more than is held (a buy deleted) leaves nothing, never a negative
            // holding that would weigh on the next average.
            if (p.Giacenza <= 0) {
                p.Giacenza = 0;
                p.QtaCarico = 0;
                p.PMC = 0;
            }
            row.has_giacenza = true;
            row.giacenza = p.Giacenza;
            row.pmc = p.PMC;
        }
        walk.rows.push_back(row);
    }
    walk.liquidita = Finite(walk.liquidita);
    walk.profitti = Finite(walk.profitti);
    return walk;
}

void RevalueRow(CompositionRow& row, const TTitObj& quote, double commissioni_pct) {
    row.ultimo = Finite(quote.Last);
    row.ora = Finite(quote.TradeTime);
    row.var = Finite(quote.ChangePct);
    // An empty quote description keeps the holding's.
    if (!quote.Descrizione.empty())
        row.descrizione = quote.Descrizione;
    row.market_type = quote.MarketType;
    row.attuale = Finite(row.qta * row.ultimo);
    row.plus_minus = Finite(row.attuale - row.storico);
    // No quote yet (price 0) shows no percentage; a historical value of 0 cannot give one.
    row.plus_minus_pct = row.attuale > 0 && row.storico > 0 ? Finite(row.plus_minus / row.storico * 100) : 0.0;
    // Example: qta 15 at ultimo 7 with storico 97.5 gives attuale 105 and plus_minus 7.5; at 0.2%
    // commissioni is 0.21 and rendimento 7.29.
    row.commissioni = row.attuale != 0 ? Finite(row.attuale * commissioni_pct / 100) : 0.0;
    row.rendimento = Finite(row.attuale - row.storico - row.commissioni);
}

CompositionRow ComposeRow(const Holding& holding, const TTitObj* quote, double commissioni_pct) {
    CompositionRow row;
    row.codice = holding.codice;
    row.descrizione = holding.descrizione;
    row.qta = holding.pos.Giacenza;
    row.pmc = holding.pos.PMC;
    row.storico = Finite(row.pmc * row.qta);
    TTitObj none;
    // A missing quote is valued as a default TTitObj: price 0, so attuale is 0, rendimento is
    // minus storico and the market type is empty.
    RevalueRow(row, quote != nullptr ? *quote : none, commissioni_pct);
    return row;
}

TTotaliConto Totali(const std::vector<CompositionRow>& rows, double liquidita, double profitti) {
    TTotaliConto t;
    for (const CompositionRow& r : rows) {
        t.Storico += r.storico;
        t.Attuale += r.attuale;
    }
    t.Liquidita = Finite(liquidita);
    t.Profitti = Finite(profitti);
    t.Storico = Finite(t.Storico);
    t.Attuale = Finite(t.Attuale);
    t.Capitale = Finite(t.Attuale + t.Liquidita);
    return t;
}

std::vector<TTipologia> PerTipologia(const std::vector<CompositionRow>& rows) {
    std::vector<TTipologia> out;
    for (const CompositionRow& r : rows) {
        // Groups keep the order in which their first row appears.
        const std::string name = r.market_type.empty() ? "Altro" : r.market_type;
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const TTipologia& t) { return t.Nome == name; });
        // A type seen for the first time starts at 0 for both sums before this row is added.
        if (it == out.end())
            it = out.insert(out.end(), {name, 0, 0});
        it->Storico += r.storico;
        it->Attuale += r.attuale;
    }
    return out;
}

} // namespace velq
