// The lists as the service sends them: replaced at their end line, sorted by account, day and Id
// as a number; an unknown date first; bad records logged and skipped.
#include "portfolio/portfolio_book.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

void Feed(PortfolioBook& book, std::initializer_list<const char*> lines) {
    for (const char* l : lines)
        EXPECT_TRUE(book.TakeListLine(l)) << l;
}

TEST(PortfolioBook, ListsSortedByAccountDayAndNumericId) {
    PortfolioBook book;
    std::vector<std::string> log;
    book.SetLog([&](const std::string&, const std::string& t) { log.push_back(t); });
    Feed(book, {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:verdi|0,1|", "PORTF-ACCTS:ROSSI|0.2|",
                "PORTF-ACCTS:|1|", "PORTF-ACCTS-END"});
    ASSERT_EQ(book.Conti().size(), 2u);
    EXPECT_EQ(book.Conti()[0].Nome, "ROSSI");
    EXPECT_EQ(book.Conti()[1].Nome, "verdi");

    Feed(book, {"PORTF-MOVS-BEGIN",
                "PORTF-MOVS:0000000010|20240105|A|X|1|1|x|ROSSI|0|",
                "PORTF-MOVS:9|20240105|A|X|1|1|x|rossi|0|", // same day: 9 before 10, as numbers
                "PORTF-MOVS:0000000003|20240106143000|V|X|1|1|x|ROSSI|0|",
                "PORTF-MOVS:0000000020|20240230|E||1000|||ROSSI|0|", // 30 February: unknown, first
                "PORTF-MOVS:0000000001|20240101|E||100|||VERDI|0|",
                "PORTF-MOVS:broken",
                "PORTF-MOVS-END"});
    EXPECT_FALSE(book.Receiving());
    EXPECT_TRUE(book.MovimentiCaricati());
    std::vector<std::string> ids;
    for (const auto& m : book.Movimenti())
        ids.push_back(m.Id);
    EXPECT_EQ(ids, (std::vector<std::string>{"0000000020", "9", "0000000010", "0000000003",
                                             "0000000001"}));
    EXPECT_EQ(log.size(), 3u); // the nameless account, the bad date, the broken line
    EXPECT_EQ(book.NextMovementNumber(), 21);
    EXPECT_EQ(book.MovementsOf("Rossi").size(), 4u);
}

TEST(PortfolioBook, AListCutShortKeepsTheOldOne) {
    PortfolioBook book;
    Feed(book, {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:ROSSI|0|", "PORTF-ACCTS-END"});
    Feed(book, {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:NERI|0|"});
    ASSERT_EQ(book.Conti().size(), 1u); // not emptied by the beginning of the next list
    EXPECT_EQ(book.Conti()[0].Nome, "ROSSI");
    EXPECT_FALSE(book.TakeListLine("PORTF:OK"));
}

TEST(PortfolioBook, LocalChanges) {
    PortfolioBook book;
    Feed(book, {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:B|0|", "PORTF-ACCTS-END", "PORTF-MOVS-BEGIN",
                "PORTF-MOVS:0000000001|20240101|E||100|||B|0|",
                "PORTF-MOVS:0000000002|20240102|E||100|||B|0|", "PORTF-MOVS-END"});
    book.AddAccount({"A", 1});
    book.AddAccount({"C", 1});
    EXPECT_EQ(book.Conti()[0].Nome, "A");
    EXPECT_EQ(book.Conti()[2].Nome, "C");
    EXPECT_TRUE(book.RemoveMovement("b", "1"));
    EXPECT_FALSE(book.RemoveMovement("b", "1"));
    book.RemoveAccount("B");
    EXPECT_TRUE(book.Movimenti().empty());
    EXPECT_EQ(book.Conti().size(), 2u);
}

} // namespace
} // namespace velq
