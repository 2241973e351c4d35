// The arithmetic of an account: the average carrying price walk, realized profits, liquidity
// with commissions, the over-sell, the composition at price 0, totals and market types.
#include "base/ole_date.h"
#include "portfolio/portfolio_calc.h"
#include "portfolio/portfolio_format.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velq {
namespace {

// The static counter carries across every call in the test binary. Each movement gets a new Id and
// a day one later than the previous call, so a vector built in order is in date order. Only buys
// 'A' and sells 'V' get a security code.
TPortafMov Mov(char tipo, double prezzo, double quantita = 0, double commissione = 0,
               const char* code = "IT.ENI") {
    static int n = 0;
    TPortafMov m;
    m.Id = MovementId(++n);
    m.Data = 45000 + n;
    m.Tipo = tipo;
    m.Titolo = tipo == 'A' || tipo == 'V' ? code : "";
    m.Prezzo = prezzo;
    m.Quantita = quantita;
    m.Commissione = commissione;
    m.Conto = "ROSSI";
    return m;
}

// The pointers refer to elements of movs, which must outlive the WalkAccount call.
AccountWalk Walk(const std::vector<TPortafMov>& movs) {
    std::vector<const TPortafMov*> p;
    for (const auto& m : movs)
        p.push_back(&m);
    return WalkAccount(p);
}

// Buying 100 at 10 and 100 at 20 gives an average of 3000 / 200 = 15. Selling 150 at 30 then
// realizes (30 - 15) * 150 = 2250 and leaves 50.
TEST(PortfolioCalc, AveragePriceAndRealizedProfit) {
    const std::vector<TPortafMov> movs = {Mov('A', 10, 100), Mov('A', 20, 100), Mov('V', 30, 150)};
    const AccountWalk w = Walk(movs);
    ASSERT_EQ(w.rows.size(), 3u);
    EXPECT_DOUBLE_EQ(w.rows[1].pmc, 15);
    EXPECT_TRUE(w.rows[2].has_profit);
    EXPECT_DOUBLE_EQ(w.rows[2].profitto, 2250);
    EXPECT_DOUBLE_EQ(w.rows[2].giacenza, 50);
    ASSERT_EQ(w.holdings.size(), 1u);
    EXPECT_DOUBLE_EQ(w.holdings[0].pos.PMC, 15); // a sale leaves the average as it was
    EXPECT_DOUBLE_EQ(w.profitti, 2250);
}

// The commission is a percentage of the sale amount: 200 gross minus 1% of 1200 gives 188. With
// the holding at 0, the next buy at 40 sets the average to 40 and does not blend it with the old
// 10.
TEST(PortfolioCalc, SellingEverythingStartsANewAverage) {
    const std::vector<TPortafMov> movs = {Mov('A', 10, 100), Mov('V', 12, 100, 1),
                                          Mov('A', 40, 10)};
    const AccountWalk w = Walk(movs);
    EXPECT_DOUBLE_EQ(w.rows[1].giacenza, 0);
    EXPECT_DOUBLE_EQ(w.rows[1].profitto, 2 * 100 - 12.0 * 100 * 1 / 100); // commission deducted
    EXPECT_DOUBLE_EQ(w.rows[2].pmc, 40);
}

TEST(PortfolioCalc, OverSellClampsTheHolding) {
    // The buy of 100 was deleted: selling 50 of nothing must not leave -50 weighing on the next
    // average (which would make it 10 * 100 / 50 = 20).
    const std::vector<TPortafMov> movs = {Mov('V', 10, 50), Mov('A', 10, 100)};
    const AccountWalk w = Walk(movs);
    // The sale of 50 from nothing leaves 0 rather than -50.
    EXPECT_DOUBLE_EQ(w.rows[0].giacenza, 0);
    EXPECT_DOUBLE_EQ(w.rows[1].giacenza, 100);
    EXPECT_DOUBLE_EQ(w.rows[1].pmc, 10);
}

// A 1% commission on a 500 buy costs 5, so 505 leaves the account and 1000 - 505 = 495 remains. In
// the second walk the sale of 5 at 20 brings in 100 minus 2% = 98.
TEST(PortfolioCalc, LiquidityIncludesCommission) {
    const std::vector<TPortafMov> movs = {Mov('E', 1000), Mov('A', 50, 10, 1)};
    const AccountWalk w = Walk(movs);
    EXPECT_DOUBLE_EQ(w.liquidita, 495);
    EXPECT_DOUBLE_EQ(w.rows[1].importo, -505);
    const std::vector<TPortafMov> more = {Mov('E', 1000), Mov('P', 200), Mov('A', 10, 10),
                                          Mov('V', 20, 5, 2)};
    EXPECT_DOUBLE_EQ(Walk(more).liquidita, 1000 - 200 - 100 + 98);
}

TEST(PortfolioCalc, CompositionRowsAtPriceZeroAndLive) {
    const std::vector<TPortafMov> movs = {Mov('A', 10, 100)};
    const AccountWalk w = Walk(movs);
    // Without a quote the current value is 0, so the return is 0 - 1000 = -1000. The percentage
    // and the commission stay 0.
    CompositionRow none = ComposeRow(w.holdings[0], nullptr, 0.5);
    EXPECT_EQ(none.attuale, 0);
    EXPECT_EQ(none.plus_minus_pct, 0);
    EXPECT_EQ(none.commissioni, 0);
    EXPECT_EQ(none.rendimento, -1000);

    TTitObj q{"IT.ENI", "ENI", 12, 0.5, 1.25, "Azioni"};
    // At price 12 the 100 units are worth 1200, for a gain of 200, or 20% of 1000. A 0.5%
    // commission on 1200 is 6, so the return is 200 - 6 = 194.
    const CompositionRow live = ComposeRow(w.holdings[0], &q, 0.5);
    EXPECT_DOUBLE_EQ(live.storico, 1000);
    EXPECT_DOUBLE_EQ(live.attuale, 1200);
    EXPECT_DOUBLE_EQ(live.plus_minus, 200);
    EXPECT_DOUBLE_EQ(live.plus_minus_pct, 20);
    EXPECT_DOUBLE_EQ(live.commissioni, 6); // the account's default rate
    EXPECT_DOUBLE_EQ(live.rendimento, 194);
}

TEST(PortfolioCalc, NoNonFiniteValueLeaves) {
    // A holding bought at price 0 has no historical value: no percentage, no NaN.
    const std::vector<TPortafMov> movs = {Mov('A', 0, 100)};
    const AccountWalk w = Walk(movs);
    TTitObj q{"IT.ENI", "ENI", 5, 0, 0, ""};
    const CompositionRow r = ComposeRow(w.holdings[0], &q, 1);
    EXPECT_EQ(r.plus_minus_pct, 0);
    EXPECT_TRUE(std::isfinite(r.pmc));
    // 1e308 * 1e308 overflows a double, yet the walk must still give finite liquidity and average
    // price.
    const std::vector<TPortafMov> huge = {Mov('A', 1e308, 1e308)};
    const AccountWalk hw = Walk(huge);
    EXPECT_TRUE(std::isfinite(hw.liquidita));
    EXPECT_TRUE(std::isfinite(hw.holdings[0].pos.PMC));
}

TEST(PortfolioCalc, TotalsTypesAndStatusTexts) {
    std::vector<CompositionRow> rows(3);
    rows[0].storico = 100, rows[0].attuale = 150, rows[0].market_type = "Azioni";
    rows[1].storico = 50, rows[1].attuale = 40, rows[1].market_type = "Azioni";
    rows[2].storico = 10, rows[2].attuale = 0;
    // Capital is 1000 plus the current values 150 + 40 + 0, which gives 1190. The historical total
    // is 100 + 50 + 10 = 160.
    const TTotaliConto t = Totali(rows, 1000, 25);
    EXPECT_DOUBLE_EQ(t.Capitale, 1190);
    EXPECT_DOUBLE_EQ(t.Storico, 160);
    // The row with no market type is grouped under "Altro". The two "Azioni" rows add up to 150 +
    // 40 = 190.
    const auto types = PerTipologia(rows);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].Nome, "Azioni");
    EXPECT_DOUBLE_EQ(types[0].Attuale, 190);
    EXPECT_EQ(types[1].Nome, "Altro");

    const PortfolioStyle it{',', '.'};
    const StatusTexts s = StatusBarTexts(t, it);
    EXPECT_EQ(s.capitale, "Capitale (\x80): 1.190,00");
    // The gain is 190 - 160 = 30, and 30 / 160 = 18.75%, which shows rounded to 18,8%.
    EXPECT_EQ(s.plus_minus, "Plus/Minus (\x80): 30,00 (18,8%)");
    // With empty totals the percentage prints as 0,0% and is not divided by zero.
    EXPECT_EQ(StatusBarTexts({}, it).plus_minus, "Plus/Minus (\x80): 0 (0,0%)");
}

TEST(PortfolioCalc, NumberTexts) {
    const PortfolioStyle it{',', '.'};
    const struct {
        double v;
        int decimals;
        bool trim;
        const char* text;
    } cases[] = {{1234567.891, 2, false, "1.234.567,89"}, {12.5, 4, true, "12,5"},
                 {12, 4, true, "12"},                    {-0.001, 2, false, "0,00"},
                 {-1500, 0, false, "-1.500"},            {NAN, 2, false, "0,00"}};
    // With trim set, trailing zeros and a bare separator are dropped, as 12 shows. -0.001 rounds
    // to 0,00 with no minus sign, and NaN prints as 0,00.
    for (const auto& c : cases)
        EXPECT_EQ(FormatAmount(c.v, c.decimals, it, c.trim), c.text) << c.v;
    // A positive change gets a plus sign and zero gets none.
    EXPECT_EQ(FormatChange(1.5, it), "+1,50");
    EXPECT_EQ(FormatChange(0, it), "0,00");
    EXPECT_EQ(FormatChange(-0.25, it), "-0,25");
}

} // namespace
} // namespace velq
