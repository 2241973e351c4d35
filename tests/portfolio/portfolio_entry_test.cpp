// The dialogs' checks: what refuses an entry (and which field gets the focus back), what asks
// first, and what goes through.
#include "portfolio/portfolio_entry.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Each row feeds CheckTrade and names the field the dialog returns the focus to, or None. ok must
// be true exactly for None, and an accepted entry carries an empty message.
TEST(PortfolioEntry, TradeChecks) {
    const struct {
        const char* name;
        bool sale;
        const char *price, *qty, *comm;
        double available;
        EntryField field; // None: accepted
        const char* text;
    } cases[] = {
        {"price empty", false, "", "10", "0", 1e6, EntryField::Price, "Prezzo di acquisto: dato non valido."},
        {"price zero", true, "0", "10", "0", 1e6, EntryField::Price, "Prezzo di vendita: dato non valido."},
        {"quantity text", false, "5", "dieci", "0", 1e6, EntryField::Quantity, "Quantit\xE0 acquistata: dato non valido."},
        {"commission text", false, "5", "10", "x", 1e6, EntryField::Commission, "Commissioni: dato non valido."},
        {"negative price", false, "-5", "10", "0", 1e6, EntryField::Price, "Operazione non riuscita: uno o pi\xF9 valori immessi sono errati."},
        {"sale above holding", true, "5", "101", "0", 100, EntryField::Quantity, "La quantit\xE0 specificata supera quella effettivamente presente in portafoglio."},
        {"sale of all", true, "5", "100", "0,5", 100, EntryField::None, ""},
        {"comma decimals", false, "12,5", "2", "0.19", 1e6, EntryField::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is what the trade is checked against: the holding in a sale (100 in
        // both sale rows), otherwise the liquidity, set high so it never interferes.
        const EntryCheck r = CheckTrade(c.sale, c.price, c.qty, c.comm, c.available);
        EXPECT_EQ(r.ok, c.field == EntryField::None);
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(r.message, c.text);
    }
    // The result also returns the parsed price, so "12,5" comes back as 12.5 for the caller to
    // use.
    EXPECT_DOUBLE_EQ(CheckTrade(false, "12,5", "2", "0", 1e6).price, 12.5);
    // Liquidity short once the commission is counted: 10 x 50 + 1 % = 505 > 500.
    const EntryCheck short_of = CheckTrade(false, "50", "10", "1", 500);
    // A shortfall does not refuse the trade. ok stays true and the warning goes into confirm, for
    // the dialog to ask before going on.
    EXPECT_TRUE(short_of.ok);
    EXPECT_NE(short_of.confirm.find("Liquidit\xE0 insufficiente"), std::string::npos);
    // Without commission, 10 x 50 = 500 exactly matches the liquidity, so nothing is asked: only
    // an excess triggers the question.
    EXPECT_TRUE(CheckTrade(false, "50", "10", "0", 500).confirm.empty());
}

// An amount of zero or below is refused with the focus on Amount. With the first flag set, an
// amount equal to the 100 available asks nothing, while 100,01 asks first.
TEST(PortfolioEntry, BankingAndNewAccount) {
    EXPECT_EQ(CheckBanking(false, "0", 100).message, "L'importo deve essere maggiore di zero.");
    EXPECT_EQ(CheckBanking(false, "-1", 100).field, EntryField::Amount);
    EXPECT_TRUE(CheckBanking(true, "100", 100).confirm.empty());
    EXPECT_FALSE(CheckBanking(true, "100,01", 100).confirm.empty());

    const std::vector<std::string> existing = {"ROSSI"};
    // The name is trimmed and upper-cased before the duplicate check, so the padded lower-case
    // name collides with the stored one.
    EXPECT_EQ(CheckNewAccount(" rossi ", "0", existing).message, "Il conto \"ROSSI\" esiste gi\xE0.");
    EXPECT_EQ(CheckNewAccount("verdi", "0,25", existing).name, "VERDI");
    EXPECT_DOUBLE_EQ(CheckNewAccount("verdi", "0,25", existing).commission, 0.25);
    EXPECT_EQ(CheckNewAccount("abcdefghijklmnopqrstuvwxyz", "0", existing).name,
              "ABCDEFGHIJKLMNOPQRST"); // cut to 20
    // A pipe, an empty name or an unreadable commission leaves name without a value, which is how
    // a refusal shows here.
    EXPECT_FALSE(CheckNewAccount("A|B", "0", existing).name);
    EXPECT_FALSE(CheckNewAccount("", "0", existing).name);
    EXPECT_FALSE(CheckNewAccount("NERI", "tanto", existing).name);
}

} // namespace
} // namespace velq
