// Row, mail and field texts with Italian separators.
#include "alerts/alert_limit_text.h"
#include "alerts/alert_texts.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// The first member is the decimal separator and the second the grouping one, as the {'.', ','}
// style at the end shows by reading 1,234.5.
const AlertNumberStyle kItalian{',', '.'};

TDatiAlert Make(int param, double min, double max) {
    TDatiAlert a;
    a.Codice = "11_ABC";
    a.Descrizione = "Banca Alver";
    a.Parametro = static_cast<std::uint8_t>(param);
    a.Minimo = min;
    a.Massimo = max;
    return a;
}

TEST(AlertTexts, NumbersInTheListAndTheMail) {
    struct Case {
        double value;
        const char* list; // up to 6 decimals, at least one
        const char* mail; // up to 4 decimals, none kept when whole
    };
    const Case cases[] = {
        {10, "10,0", "10"},
        {1234.5, "1.234,5", "1.234,5"},
        {1234567.125, "1.234.567,125", "1.234.567,125"},
        {0.1234567, "0,123457", "0,1235"},
        {-9876.5, "-9.876,5", "-9.876,5"},
        {999.99999, "999,99999", "1.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Arguments after the value are the most and the fewest decimals; 0.1234567 rounds to
        // 0,123457 with six and 0,1235 with four, and 999.99999 with four rounds to 1000, shown as
        // 1.000.
        EXPECT_EQ(FormatAlertNumber(c.value, 6, 1, kItalian), c.list);
        EXPECT_EQ(FormatAlertNumber(c.value, 4, 0, kItalian), c.mail);
    }
}

TEST(AlertTexts, ListColumns) {
    // Both lines set give "< min oppure > max"; a 0 line is left out, so one side or none remains,
    // and news ignores min and max.
    EXPECT_EQ(ConditionText(Make(kParamLast, 9.5, 1050), kItalian),
              "Ultimo Prezzo < 9,5 oppure > 1.050,0");
    EXPECT_EQ(ConditionText(Make(kParamAsk, 0, 10), kItalian), "Prezzo Vendita > 10,0");
    EXPECT_EQ(ConditionText(Make(kParamBid, 3, 0), kItalian), "Prezzo Acquisto < 3,0");
    EXPECT_EQ(ConditionText(Make(kParamTotalVolume, 0, 0), kItalian), "Quantit\xe0 totale");
    EXPECT_EQ(ConditionText(Make(kParamNews, 1, 2), kItalian), "Notizie sul titolo");

    TDatiAlert a = Make(kParamLastVolume, 0, 100);
    a.Email = "mario.rossi@esempio.it";
    const std::pair<int, const char*> signals[] = {{0, "nessuna segnalazione"},
                                                   {1, "segnale acustico"},
                                                   {2, "email mario.rossi@esempio.it"},
                                                   {3, "beep + email mario.rossi@esempio.it"},
                                                   {4, "nessuna segnalazione"}};
    // Bit 1 gives the beep, bit 2 the mail with its address and both give the combined text; 4
    // alone counts as no signal.
    for (const auto& [bits, text] : signals) {
        a.Segnalazione = bits;
        EXPECT_EQ(SignalText(a), text);
    }

    // Tuples are state, signal bits, expected text and icon index; fired shows the field name with
    // the trigger value 2500 as 2.500,0, and unknown state 7 gives an empty text.
    const std::tuple<std::uint8_t, int, const char*, int> states[] = {
        {kStateDisabled, 3, "Disabilitato", 23},
        {kStateWaiting, 3, "Attesa", 22},
        {kStateWaiting, 1, "Attesa", 11},
        {kStateWaiting, 4, "Attesa", 11},
        {kStateWaiting, 0, "Attesa", 10},
        {kStateFired, 1, "Volume transaz. 2.500,0", 11},
        {7, 1, "", 11},
    };
    a.ValoreScatto = 2500;
    for (const auto& [state, bits, text, icon] : states) {
        a.Stato = state;
        a.Segnalazione = bits;
        EXPECT_EQ(StateText(a, kItalian), text);
        EXPECT_EQ(AlertIconIndex(a), icon);
    }
    TDatiAlert news = Make(kParamNews, 0, 0);
    news.Stato = kStateFired;
    // A fired news alert shows a fixed text instead of a trigger value.
    EXPECT_EQ(StateText(news, kItalian), "Ricevuta notizia");
}

TEST(AlertTexts, MailSubjectAndBody) {
    TDatiAlert a = Make(kParamLast, 0, 10);
    a.Descrizione = "Banca|Alver\r\nSpa";
    a.ValoreScatto = 10.25;
    // The pipe, CR and LF of the description each become a space in the subject.
    EXPECT_EQ(MailSubject(a), "Alert su Banca Alver  Spa");
    a.Descrizione = "Banca Alver";
    // The trigger value is written with up to four decimals, so 10.25 stays 10,25.
    EXPECT_EQ(MailBody(a, kItalian), "Alert su Banca Alver, Ultimo Prezzo 10,25");
    a.Annotazioni = "vendere";
    EXPECT_EQ(MailBody(a, kItalian), "Alert su Banca Alver, Ultimo Prezzo 10,25\r\nNote: vendere.");
    TDatiAlert news = Make(kParamNews, 0, 0);
    news.Notizia = "Utili in crescita";
    news.Annotazioni = "ignored for news";
    // For news the headline title replaces the value and the remarks are left out.
    EXPECT_EQ(MailBody(news, kItalian),
              "Alert su Banca Alver, Notizie sul titolo Utili in crescita");
}

TEST(AlertLimitText, OneReaderForTypedAndPastedText) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.234,5", 1234.5},
        {"1234,5", 1234.5},
        {"1234.5", 1234.5},
        {"1.234.567", 1234567},
        {"", 0},
        {"  ", 0},
        {"-2,5", -2.5},
        {"1,2,3", std::nullopt},
        {"abc", std::nullopt},
        {"1,2.3", std::nullopt},
        {"-", std::nullopt},
        {"1-2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Grouped, plain and dot-decimal texts are accepted, blank text reads as 0, and repeated
        // or mixed separators, letters, a lone minus or an inner minus yield nullopt.
        EXPECT_EQ(ParseLimitText(c.text, kItalian), c.value);
    }
    // The field text has no grouping and is empty for 0, so it reads back through ParseLimitText
    // to the same value.
    EXPECT_EQ(LimitFieldText(1234.5, kItalian), "1234,5");
    EXPECT_EQ(LimitFieldText(10, kItalian), "10");
    EXPECT_EQ(LimitFieldText(0, kItalian), "");
    EXPECT_EQ(ParseLimitText("1,234.5", AlertNumberStyle{'.', ','}), 1234.5);
}

} // namespace
} // namespace velq
