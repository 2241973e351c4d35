// Evaluation of quotes and headlines against the alert list.
#include "alerts/alert_book.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// A price alert on the last price by default. Stato keeps TDatiAlert's default, which the tests
// below expect to be kStateWaiting.
TDatiAlert Price(const char* code, double min, double max, int param = kParamLast) {
    TDatiAlert a;
    a.Codice = code;
    a.Minimo = min;
    a.Massimo = max;
    a.Parametro = static_cast<std::uint8_t>(param);
    return a;
}

// The band is open at both ends: a value fires only when strictly below a non-zero minimum or
// strictly above a non-zero maximum, and a value of 0 never fires. A limit of 0 counts as unset,
// so -2 works as a minimum while 0 does not.
TEST(AlertEvaluation, BandBoundariesAndZero) {
    struct Case {
        const char* name;
        double min, max, value;
        bool fires;
    };
    const Case cases[] = {
        {"below the minimum", 9.5, 10.5, 9.49, true},
        {"equal to the minimum", 9.5, 10.5, 9.5, false},
        {"inside the band", 9.5, 10.5, 10, false},
        {"equal to the maximum", 9.5, 10.5, 10.5, false},
        {"above the maximum", 9.5, 10.5, 10.51, true},
        {"value 0 never fires", 9.5, 10.5, 0, false},
        {"both limits 0 never fire", 0, 0, 3, false},
        {"only a maximum, above", 0, 10, 11, true},
        {"only a maximum, below", 0, 10, 1, false},
        {"only a minimum, below", 5, 0, 4, true},
        {"negative minimum, below", -2, 0, -3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertBook book;
        const AlertBook::Id id = book.Add(Price("11_ABC", c.min, c.max));
        std::vector<AlertBook::Id> fired;
        book.ControllaAlert(kParamLast, "11_abc", c.value, fired); // codes compare without case
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u);
        // On firing, the state becomes kStateFired and ValoreScatto records the value that fired.
        EXPECT_EQ(book.Find(id)->Stato, c.fires ? kStateFired : kStateWaiting);
        if (c.fires)
            EXPECT_EQ(book.Find(id)->ValoreScatto, c.value);
    }
}

// Only armed alerts of the given kind and code fire. Firing clears the old headline. A fired alert
// stays silent at 13 and keeps ValoreScatto 12, and setting it back to waiting through Update lets
// 14 fire it again.
TEST(AlertEvaluation, FiresOnceUntilRearmedAndOnlyForItsKind) {
    AlertBook book;
    TDatiAlert a = Price("11_ABC", 0, 10, kParamBid);
    a.Notizia = "old headline";
    const AlertBook::Id bid = book.Add(a);
    const AlertBook::Id other = book.Add(Price("11_XYZ", 0, 10, kParamBid));
    const AlertBook::Id off = book.Add(Price("11_ABC", 0, 10, kParamBid));
    TDatiAlert disabled = *book.Find(off);
    disabled.Stato = kStateDisabled;
    book.Update(off, disabled);

    // `fired` is never cleared between calls, so its size counts every firing so far.
    std::vector<AlertBook::Id> fired;
    book.ControllaAlert(kParamLast, "11_ABC", 12, fired); // the last price is not the bid
    EXPECT_TRUE(fired.empty());
    book.ControllaAlert(kParamBid, "11_ABC", 12, fired);
    ASSERT_EQ(fired, std::vector<AlertBook::Id>{bid});
    EXPECT_TRUE(book.Find(bid)->Notizia.empty());
    EXPECT_EQ(book.Find(other)->Stato, kStateWaiting);
    book.ControllaAlert(kParamBid, "11_ABC", 13, fired);
    EXPECT_EQ(fired.size(), 1u) << "a fired alert does not fire again";
    EXPECT_EQ(book.Find(bid)->ValoreScatto, 12);
    EXPECT_TRUE(book.AnyFired());

    TDatiAlert rearmed = *book.Find(bid);
    rearmed.Stato = kStateWaiting;
    book.Update(bid, rearmed);
    book.ControllaAlert(kParamBid, "11_ABC", 14, fired);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(book.Find(bid)->ValoreScatto, 14);
}

// Removing an alert after the first lookup must not leave it in the index, and alerts added later
// must join it in list order. Because `fired` accumulates, the last expectation lists `second`
// from the earlier call followed by `third` and `fourth`.
TEST(AlertEvaluation, IndexFollowsRemovalsAndListOrder) {
    AlertBook book;
    const AlertBook::Id first = book.Add(Price("11_A", 0, 10));
    const AlertBook::Id second = book.Add(Price("11_A", 0, 5));
    std::vector<AlertBook::Id> fired;
    book.ControllaAlert(kParamLast, "11_A", 1, fired); // builds the index
    ASSERT_TRUE(book.Remove(first));
    book.ControllaAlert(kParamLast, "11_A", 6, fired);
    EXPECT_EQ(fired, std::vector<AlertBook::Id>{second});
    EXPECT_EQ(book.PositionOf(second), 0);
    const AlertBook::Id third = book.Add(Price("11_A", 0, 2));
    const AlertBook::Id fourth = book.Add(Price("11_A", 0, 2));
    book.ControllaAlert(kParamLast, "11_A", 3, fired);
    EXPECT_EQ(fired, (std::vector<AlertBook::Id>{second, third, fourth}));
}

// A news alert fires when its ISIN appears in braces in the instruments text. A longer code that
// contains the ISIN does not match, an empty ISIN never matches even "{}", and a disabled alert is
// skipped. On firing, the headline is stored and ValoreScatto is reset from the 7 set here to 0.
TEST(AlertNews, MatchesTheIsinInBracesOnlyWhenArmed) {
    struct Case {
        const char* name;
        const char* isin;
        std::uint8_t state;
        const char* instruments;
        bool fires;
    };
    const Case cases[] = {
        {"isin among several", "IT0001", kStateWaiting, "{IT0009}{IT0001}", true},
        {"isin without braces does not match", "IT0001", kStateWaiting, "IT0001", false},
        {"another isin", "IT0001", kStateWaiting, "{IT00012}", false},
        {"no isin never matches {}", "", kStateWaiting, "{}{IT0001}", false},
        {"disabled", "IT0001", kStateDisabled, "{IT0001}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertBook book;
        TDatiAlert a;
        a.Codice = "11_N";
        a.Isin = c.isin;
        a.Parametro = kParamNews;
        a.Stato = c.state;
        a.ValoreScatto = 7;
        const AlertBook::Id id = book.Add(a);
        book.Add(Price("11_P", 0, 1)); // a price alert is never a news alert
        std::vector<AlertBook::Id> fired;
        book.ControllaAlertNotizia(c.instruments, "Utili in crescita", fired);
        ASSERT_EQ(fired.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(book.Find(id)->Notizia, "Utili in crescita");
            EXPECT_EQ(book.Find(id)->ValoreScatto, 0);
        }
    }
}

// Only 11_POS and 11_NEG are expected, in the order they were added. The alert with both limits 0,
// the disabled one, the fired one and the news one are all left out.
TEST(AlertActiveSet, ArmedAlertsWithAnyNonZeroLimitJoin) {
    AlertBook book;
    book.Add(Price("11_POS", 0, 10));
    book.Add(Price("11_NEG", -5, 0)); // a negative limit is a limit too
    book.Add(Price("11_NONE", 0, 0));
    TDatiAlert off = Price("11_OFF", 1, 2);
    off.Stato = kStateDisabled;
    book.Add(off);
    TDatiAlert fired = Price("11_FIRED", 1, 2);
    fired.Stato = kStateFired;
    book.Add(fired);
    TDatiAlert news;
    news.Codice = "11_NEWS";
    news.Parametro = kParamNews;
    book.Add(news);
    std::vector<std::string> codes;
    book.AppendCodes(codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"11_POS", "11_NEG"}));
}

} // namespace
} // namespace velq
