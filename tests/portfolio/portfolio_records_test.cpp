// Text forms of accounts and movements, read under an Italian locale: numbers with either
// separator, dates with their ranges, the guards of what goes out in a command line.
#include "base/ole_date.h"
#include "portfolio/portfolio_records.h"
#include "base/name_guard.h"

#include <clocale>
#include <gtest/gtest.h>

namespace velq {
namespace {

// Installed once for the whole test binary, so every test reads and writes text under a locale
// whose decimal separator is a comma.
struct ItalianLocale : ::testing::Environment {
    void SetUp() override { std::setlocale(LC_ALL, "it_IT.UTF-8"); }
};
// The pointer is kept only so the registration runs during static initialisation. gtest takes
// ownership of the environment.
const auto* const kLocale = ::testing::AddGlobalTestEnvironment(new ItalianLocale);

// Dereferences the encoder's result unchecked, so it is only called with dates known to be valid.
double Day(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
    return *EncodeOleDate({y, m, d, hh, nn, ss});
}

// Empty text, letters, two separators, infinities, NaN and values out of range all read as 0
// rather than failing.
TEST(PortfolioText, NumbersReadWithEitherSeparator) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {" 0,25 ", 0.25}, {"", 0}, {"abc", 0},
        {"1,5,0", 0},  {"-2,75", -2.75}, {"inf", 0}, {"nan", 0}, {"1e999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ReadPortfolioNumber(c.text), c.value);
    }
    // An account's commission reads the same with either separator.
    EXPECT_EQ(ParseAccount("ROSSI|0,19|")->Commissioni, ParseAccount("ROSSI|0.19|")->Commissioni);
}

// Only 8 or 14 digits are read. A time out of range loses only the time, while an impossible date,
// or one outside 1980 to 2107, gives no value.
TEST(PortfolioText, DatesAndTheirLimits) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"20240315", Day(2024, 3, 15)},
        {"20240315143005", Day(2024, 3, 15, 14, 30, 5)},
        {"20240315235959", Day(2024, 3, 15, 23, 59, 59)},
        {"20240315240000", Day(2024, 3, 15)}, // hour 24: the time is dropped, the date kept
        {"20240315126000", Day(2024, 3, 15)}, // minute 60
        {"20240315120060", Day(2024, 3, 15)}, // second 60
        {"20240230", std::nullopt},           // 30 February
        {"19791231", std::nullopt},           // before 1980
        {"19800101", Day(1980, 1, 1)},
        {"21071231", Day(2107, 12, 31)},
        {"21080101", std::nullopt},
        {"2024031", std::nullopt},
        {"", std::nullopt},
        {"2024-3-15", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadPortfolioDate(c.text), c.value);
    }
}

// MovementText writes a ten-digit zero-padded Id, the date as eight digits and the price with a
// dot despite the comma locale, with every field closed by '|'. Parsing that text must give back a
// movement equal to the original.
TEST(PortfolioText, MovementRoundTripAndUnknownDate) {
    TPortafMov m;
    m.Id = MovementId(42);
    m.Data = Day(2024, 3, 15);
    m.Tipo = 'A';
    m.Titolo = "IT.ENI";
    m.Prezzo = 13.456;
    m.Quantita = 100;
    m.Descrizione = "ENI SPA";
    m.Conto = "ROSSI";
    m.Commissione = 0.19;
    const std::string text = MovementText(m);
    EXPECT_EQ(text, "0000000042|20240315|A|IT.ENI|13.456|100|ENI SPA|ROSSI|0.19|");
    EXPECT_EQ(*ParseMovement(text), m);
    // Plain decimals on the wire, never an exponent.
    m.Prezzo = 100000;
    m.Quantita = 0.000001;
    EXPECT_NE(MovementText(m).find("|100000|0.000001|"), std::string::npos);

    // 30 February is kept as an unknown date (never silently today) and reported.
    RecordProblem problem;
    // The price uses a comma here and still reads as 1.5. The impossible date is recorded in
    // problem rather than refusing the line.
    const auto odd = ParseMovement("0000000007|20240230|V|X|1,5|2|d|ROSSI|0|", &problem);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->Data, kUnknownDate);
    EXPECT_EQ(odd->Prezzo, 1.5);
    EXPECT_NE(problem.what, nullptr);
    // The unknown date prints as "?".
    EXPECT_EQ(PortfolioDateText(odd->Data), "?");

    // Too few fields, an Id that is no number, a type of two letters: not records.
    for (const char* bad : {"1|20240101|A|X|1|1|d|", "x|20240101|A|X|1|1|d|C|0|",
                            "1|20240101|AV|X|1|1|d|C|0|", ""})
        EXPECT_FALSE(ParseMovement(bad)) << bad;
}

// Account names are trimmed and upper-cased. Twenty characters pass and twenty-one are refused, as
// are a pipe, a control character and a blank name.
TEST(PortfolioText, GuardsOfOutgoingFields) {
    EXPECT_EQ(NormaliseAccountName("  rossi  "), "ROSSI");
    EXPECT_EQ(NormaliseAccountName("12345678901234567890"), "12345678901234567890");
    EXPECT_FALSE(NormaliseAccountName("123456789012345678901"));
    EXPECT_FALSE(NormaliseAccountName("A|B"));
    EXPECT_FALSE(NormaliseAccountName("A\rB"));
    EXPECT_FALSE(NormaliseAccountName("   "));
    // CleanDescription trims the text and turns the pipe, CR and LF each into a space, so "\r\n"
    // leaves two spaces.
    EXPECT_EQ(CleanDescription(" ENI|SPA\r\nX "), "ENI SPA  X");

    TPortafMov m;
    m.Id = MovementId(1);
    m.Data = Day(2024, 1, 2);
    m.Tipo = 'A';
    m.Titolo = "IT.ENI";
    m.Prezzo = 1;
    m.Quantita = 1;
    m.Conto = "ROSSI";
    EXPECT_TRUE(IsSendableMovement(m));
    // Each lambda spoils one field of a copy of the sendable movement. Any one of a pipe or an
    // empty security code, a newline in the description, a lower-case account, the unknown date or
    // an unknown type must make it unsendable.
    for (auto spoil : std::initializer_list<void (*)(TPortafMov&)>{
             [](TPortafMov& x) { x.Titolo = "IT|ENI"; },
             [](TPortafMov& x) { x.Titolo = ""; },
             [](TPortafMov& x) { x.Descrizione = "a\nb"; },
             [](TPortafMov& x) { x.Conto = "rossi"; },
             [](TPortafMov& x) { x.Data = kUnknownDate; },
             [](TPortafMov& x) { x.Tipo = 'Z'; },
         }) {
        TPortafMov bad = m;
        spoil(bad);
        EXPECT_FALSE(IsSendableMovement(bad)) << MovementText(bad);
    }
}

// Price 50, quantity 10 and commission 1 %. A buy costs 500 + 5 = 505 with sign -1, and a sale
// yields 500 - 5 = 495 with sign +1. A deposit and a withdrawal count the price alone, 50. An
// unknown type gives 0 and is named by its own letter.
TEST(PortfolioText, DerivedValues) {
    TPortafMov m;
    m.Prezzo = 50;
    m.Quantita = 10;
    m.Commissione = 1;
    const struct {
        char tipo;
        int sign;
        double amount;
        const char* name;
    } cases[] = {{'A', -1, 505, "Acquisto"},
                 {'V', 1, 495, "Vendita"},
                 {'E', 1, 50, "Versamento"},
                 {'P', -1, 50, "Prelievo"},
                 {'X', 0, 0, "X"}};
    for (const auto& c : cases) {
        m.Tipo = c.tipo;
        EXPECT_EQ(Segno(m), c.sign) << c.tipo;
        EXPECT_DOUBLE_EQ(Importo(m), c.amount) << c.tipo;
        EXPECT_EQ(TipoName(c.tipo), c.name);
    }
}

} // namespace
} // namespace velq
