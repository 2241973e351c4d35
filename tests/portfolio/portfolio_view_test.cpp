// The account's view: holders seeded from the last quotes, a quote revalues its own row and the
// totals only, codes for the active set, the account's default commission from the first build.
#include "portfolio/portfolio_view.h"
#include "quotes/last_quotes.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

PortfolioBook Book() {
    PortfolioBook book;
    for (const char* l :
         {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:ROSSI|1|", "PORTF-ACCTS-END", "PORTF-MOVS-BEGIN",
          "PORTF-MOVS:0000000001|20240102|E||10000|||ROSSI|0|",
          "PORTF-MOVS:0000000002|20240103|A|IT.ENI|10|100|ENI|ROSSI|5|",
          "PORTF-MOVS:0000000003|20240104|A|IT.ISP|2|1000|INTESA|ROSSI|0|",
          "PORTF-MOVS:0000000004|20240105|A|IT.TIT|1|10|TELECOM|ROSSI|0|",
          "PORTF-MOVS:0000000005|20240106|V|IT.TIT|1|10|TELECOM|ROSSI|0|",
          "PORTF-MOVS:0000000006|20240106|E||5|||VERDI|0|", "PORTF-MOVS-END"})
        book.TakeListLine(l);
    return book;
}

QuoteRecord Record(std::string_view code, std::vector<QuoteUpdate>& updates) {
    QuoteRecord r;
    r.code = code;
    r.display_code = code;
    r.updates = updates;
    r.opens = r.closes = true;
    return r;
}

TEST(PortfolioView, QuoteRevaluesItsRowAndTotals) {
    const PortfolioBook book = Book();
    LastQuote eni;
    eni.last = 11;
    eni.updates = 1;
    PortfolioAccountView view;
    view.SetLastQuoteOf([&](std::string_view code) { return code == "IT.ENI" ? &eni : nullptr; });
    std::vector<std::vector<int>> changes;
    view.SetRowsChanged([&](const std::vector<int>& rows) { changes.push_back(rows); });
    view.Rebuild(book, "rossi");

    std::vector<std::string> codes;
    view.AppendCodes(codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"IT.ENI", "IT.ISP", "IT.TIT"}));
    ASSERT_EQ(view.Rows().size(), 2u); // TIT sold out: no row
    EXPECT_DOUBLE_EQ(view.Rows()[0].attuale, 1100);            // seeded from the last quote
    EXPECT_DOUBLE_EQ(view.Rows()[0].commissioni, 11);          // the account's 1 %, not the buy's 5 %
    EXPECT_DOUBLE_EQ(view.Totals().Liquidita, 10000 - 1050 - 2000);
    EXPECT_DOUBLE_EQ(view.Totals().Capitale, 1100 + 6950);

    std::vector<QuoteUpdate> ups(3);
    ups[0].field = QuoteField::Last;
    ups[0].number = 2.5;
    ups[0].number2 = 0.5;
    ups[1].field = QuoteField::ChangePct;
    ups[1].number = -1.25;
    ups[2].field = QuoteField::MarketType;
    ups[2].text = QuoteText("Azioni");
    view.OnRecord(Record("it.isp", ups));
    std::vector<QuoteUpdate> other(1);
    other[0].field = QuoteField::Last;
    other[0].number = 99;
    view.OnRecord(Record("IT.XYZ", other)); // not held: nothing
    view.OnLineEnd();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::vector<int>{1});
    const CompositionRow& isp = view.Rows()[1];
    EXPECT_DOUBLE_EQ(isp.attuale, 2500);
    EXPECT_DOUBLE_EQ(isp.ora, 0.5);
    EXPECT_DOUBLE_EQ(isp.var, -1.25);
    EXPECT_EQ(isp.market_type, "Azioni");
    EXPECT_DOUBLE_EQ(view.Totals().Capitale, 1100 + 2500 + 6950);
    // The holders outlive a rebuild: the market type stays.
    view.Rebuild(book, "ROSSI");
    EXPECT_EQ(view.Rows()[1].market_type, "Azioni");
    EXPECT_DOUBLE_EQ(view.HoldingOf("IT.ISP"), 1000);
}

} // namespace
} // namespace velq
