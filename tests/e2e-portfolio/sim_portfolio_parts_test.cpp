// velqsim's side of portfolios: the command readers refuse what would shift or split fields,
// and the store keeps domains apart, refuses duplicates and deletes an account with its
// movements in one go.
#include "portfolio_store.h"
#include "portfolio_wire.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::sim {
namespace {

// Each case gives ParseMovementRecord the text after the command word. The result holds either a
// PortfolioMovement or the refusal as a string, and the refusal is compared word for word, so
// rewording a message means editing this table. The well-formed record has nine fields, each ended
// by '|'. One separator too many inside the description gives the excess-fields refusal, and one
// field too few gives the incomplete one.
TEST(SimPortfolioWire, MovementFieldsChecked) {
    const struct {
        const char* rest;
        // nullptr marks a record expected to be read; otherwise the exact refusal text it must
        // produce.
        const char* refusal; // nullptr: read
    } cases[] = {
        {"0000000001|20240105|A|11_ALTA|1.5|100|Alta|ROSSI|0.19|", nullptr},
        {"0000000001|20240105143000|E||1000|0||rossi|0|", nullptr},
        {"0000000001|20240105|A|11_ALTA|1.5|100|Al|ta|ROSSI|0.19|", "campi in eccesso"},
        {"0000000001|20240105|A|11_ALTA|1.5|100|Alta|ROSSI|", "movimento incompleto"},
        {"x|20240105|A|11_ALTA|1.5|100|Alta|ROSSI|0|", "numero del movimento non valido"},
        {"1|20240230|A|11_ALTA|1.5|100|Alta|ROSSI|0|", "data non valida"},
        {"1|20240105|Z|11_ALTA|1.5|100|Alta|ROSSI|0|", "tipo di operazione non valido"},
        {"1|20240105|A|11 ALTA|1.5|100|Alta|ROSSI|0|", "codice del titolo non valido"},
        {"1|20240105|A|11_ALTA|0|100|Alta|ROSSI|0|", "prezzo non valido"},
        {"1|20240105|A|11_ALTA|1,5|100|Alta|ROSSI|0|", "prezzo non valido"},
        {"1|20240105|A|11_ALTA|1.5|0|Alta|ROSSI|0|", "quantit\xE0 non valida"},
        {"1|20240105|A|11_ALTA|1.5|1|Al\x01ta|ROSSI|0|", "descrizione non valida"},
        {"1|20240105|A|11_ALTA|1.5|1|Alta|ABCDEFGHIJKLMNOPQRSTU|0|", "nome del conto non valido"},
        {"1|20240105|A|11_ALTA|1.5|1|Alta|ROSSI|nan|", "commissione non valida"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        const auto r = ParseMovementRecord(c.rest);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(std::holds_alternative<PortfolioMovement>(r));
            const auto& m = std::get<PortfolioMovement>(r);
            // Both readable records give the same upper-case account, although the second writes
            // it in lower case. The 14-character timestamp of the second comes back as an
            // 8-character date, like the first.
            EXPECT_EQ(m.account, "ROSSI");
            EXPECT_EQ(m.date.size(), 8u);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(r));
            EXPECT_EQ(std::get<std::string>(r), c.refusal);
        }
    }
    // An account record has a name and one number; a name split by an extra separator is refused,
    // as with movements.
    EXPECT_TRUE(std::holds_alternative<PortfolioAccount>(ParseAccountRecord("rossi|0.5|")));
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseAccountRecord("ro|ssi|0.5|")));
    // With the flag set, a delete needs a movement number after the account, so the account alone
    // is refused. The number's leading zeros are read away: "0000000007" gives 7.
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseDeleteRecord("ROSSI|", true)));
    EXPECT_EQ(std::get<PortfolioDelete>(ParseDeleteRecord("ROSSI|0000000007|", true)).number, 7);
    // Without any separator there is nothing to split and the optional is empty; otherwise the
    // text before the first '|' is the domain.
    EXPECT_FALSE(SplitPortfolioArgs("VLQ"));
    EXPECT_EQ(SplitPortfolioArgs("VLQ|X|0|")->domain, "VLQ");
}

TEST(SimPortfolioStore, DomainsDuplicatesAndDeletion) {
    QTemporaryDir dir;
    PortfolioStore store;
    std::string why;
    // The database lives in a temporary folder removed with the test; on failure `why` carries the
    // reason into the assertion message.
    ASSERT_TRUE(store.Open(dir.path().toStdString() + "/portfolio.sqlite", &why)) << why;
    // The store's add and delete calls return a value that tests true when they refuse, so a first
    // add tests false and a repeated name tests true.
    EXPECT_FALSE(store.AddAccount("VLQ", {"ROSSI", 0.5}));
    EXPECT_TRUE(store.AddAccount("VLQ", {"ROSSI", 1})); // the same name again
    EXPECT_FALSE(store.AddAccount("ALT", {"ROSSI", 1})); // another domain's namesake
    PortfolioMovement m = std::get<PortfolioMovement>(
        ParseMovementRecord("0000000001|20240105|A|11_ALTA|1.5|100|Alta|ROSSI|0.19|"));
    // This first add succeeds; the next shows that duplicates are found by number, since id "1"
    // and "0000000001" clash.
    EXPECT_FALSE(store.AddMovement("VLQ", m));
    m.id = "1"; // the same number written otherwise
    EXPECT_TRUE(store.AddMovement("VLQ", m));
    m.account = "NERI";
    // Refused, because VLQ has no account of that name.
    EXPECT_TRUE(store.AddMovement("VLQ", m)); // no such account
    m.account = "ROSSI";
    m.number = 2;
    m.id = "0000000002";
    // Number 2 for the existing account is accepted, so VLQ now holds movements 1 and 2 and ALT
    // none.
    EXPECT_FALSE(store.AddMovement("VLQ", m));
    EXPECT_EQ(store.Movements("VLQ").size(), 2u);
    EXPECT_TRUE(store.Movements("ALT").empty());
    const std::string before = store.Describe("VLQ");
    // rfind with position 0 only matches at the start, so this checks that the description begins
    // with the counts.
    EXPECT_EQ(before.rfind("accounts=1 movements=2 crc=", 0), 0u);
    // Refused: account ROSSI has no movement numbered 9.
    EXPECT_TRUE(store.DeleteMovement("VLQ", "ROSSI", 9));
    EXPECT_FALSE(store.DeleteAccount("VLQ", "ROSSI"));
    EXPECT_TRUE(store.Movements("VLQ").empty()); // gone with their account
    // Deleting in VLQ leaves ALT's account of the same name in place.
    EXPECT_EQ(store.Accounts("ALT").size(), 1u);
    // Now refused, since the account is already gone.
    EXPECT_TRUE(store.DeleteAccount("VLQ", "ROSSI"));
    // The demo portfolio is planted once, never again after its user emptied it.
    EXPECT_TRUE(store.SeedOnce("DEMO", {"DEMO", 0.19}, {}));
    EXPECT_FALSE(store.DeleteAccount("DEMO", "DEMO"));
    // Refused even though the domain is empty again, and the demo account stays absent.
    EXPECT_FALSE(store.SeedOnce("DEMO", {"DEMO", 0.19}, {}));
    EXPECT_TRUE(store.Accounts("DEMO").empty());
}

} // namespace
} // namespace velq::sim
