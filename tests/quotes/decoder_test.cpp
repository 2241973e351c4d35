/*
 * Decodes quote lines and checks what each sink receives. The recording sink writes every record
 * out as text events: an open, one event per field with its column and formatted value, and a
 * close that carries the record's raw text. Decode places each line in memory of exactly its size
 * and returns the sink together with the decoder's statistics. RunGolden requires a table of lines
 * to decode to the listed events, with nothing skipped and a single line end. Later tests cover
 * books, times, malformed fields, records split into parts, sinks that throw or remove themselves,
 * and agreement between the one-pass and reference number readers.
 */
#include "base/ole_date.h"
#include "quotes/quote_decoder.h"
#include "quotes/quote_sink_list.h"
#include "quotes/wire_number.h"
#include "recording_sink.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace velq {
namespace {

using test::ExactLine;
using test::RecordingSink;
using Events = std::vector<std::string>;

// Bundles the sink and the statistics so that a single call hands back both the events and the
// counts for a line.
struct Decoded {
    RecordingSink sink;
    DecodeStats stats;
};

// Uses the shared test context unless a case passes its own, for lookup tables or separators. The
// ExactLine copy exists only for the length of this call.
Decoded Decode(std::string_view text, const DecodeContext& ctx = test::TestContext()) {
    Decoded d;
    const ExactLine line(text);
    d.stats = DecodeQuoteLine(line.view(), d.sink, ctx);
    return d;
}

// One golden row holds a name for the trace, the wire line, and every event the recording sink
// must log for it, in order.
struct GoldenCase {
    const char* name;
    std::string line;
    Events events;
};

// A golden line must also skip nothing and end exactly one line. When a field was skipped, the
// decoder's last problem is printed with the failure.
void RunGolden(const std::vector<GoldenCase>& cases, const DecodeContext& ctx) {
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.line, ctx);
        EXPECT_EQ(d.sink.events, c.events);
        EXPECT_EQ(d.stats.skipped, 0u) << d.stats.last_problem;
        EXPECT_EQ(d.sink.line_ends, 1);
    }
}

// Only the lookups set here have names. An unset market type shows its bare code with no raw part,
// while an unset issuer shows empty text and keeps its code as raw. The expected texts show the
// time field in two ways: a date equal to the context's today is left out, and any other date
// replaces the time text.
TEST(DecodeQuoteLine, GoldenLines) {
    DecodeContext ctx = test::TestContext();
    ctx.tipo_mercato.Set("EQ", "Azioni");
    ctx.gruppo_merc.Set("G1", "Blue chip");
    ctx.segmento.Set("S1", "Segmento uno");
    ctx.natura.Set("AZ", "Azione");
    ctx.emittenti.Set("I1", "Banca Uno");
    const std::vector<GoldenCase> cases = {
        {"last price up, then bid",
         "a12ABCr1E5f1E4",
         {"open 12ABC", "Last@CO_PREZZO'+=1.55", "Bid@CO_ACQ=1.54",
          "close 12ABC chart raw=a12ABCr1E5f1E4"}},
        {"trend letters",
         "aXs1t2u3",
         {"open X", "Last@CO_PREZZO'==1", "Last@CO_PREZZO'-=2", "Last@CO_PREZZO=3",
          "close X chart raw=aXs1t2u3"}},
        {"volumes, trades and turnover",
         "aXc1000d5e12Q5N",
         {"open X", "TotalVolume@CO_QTATOT=1000", "LastVolume@CO_QTA=5", "Trades@CO_CONTRATTI=12",
          "Turnover@CO_CONTROVAL=5000", "close X chart raw=aXc1000d5e12Q5N"}},
        {"best bid and ask with volumes",
         "aXf1E4g300h1E6i400",
         {"open X", "Bid@CO_ACQ=1.54", "BidVolume@CO_QTAACQ=300", "Ask@CO_VEN=1.56",
          "AskVolume@CO_QTAVEN=400", "close X raw=aXf1E4g300h1E6i400"}},
        {"close, low and high, open, changes",
         "aXl1E2m1E1R6n1E5p2Eq1E5",
         {"open X", "PrevClose@CO_PREC=1.52", "Low@CO_MIN=1.51", "High@CO_MAX=16",
          "Open@CO_APERT=1.55", "ChangePct@CO_VAR=+2.50", "ChangePct@CO_VAR=-1.55",
          "close X raw=aXl1E2m1E1R6n1E5p2Eq1E5"}},
        {"time without date, payload letters inside",
         "aXbJa@c1",
         {"open X", "TradeTime@CO_ORA= raw=10:33:00", "TotalVolume@CO_QTATOT=1",
          "close X chart raw=aXbJa@c1"}},
        {"time and today's date",
         "aXbJ@@O1F",
         {"open X", "TradeTime@CO_ORA=10:00:00", "close X chart raw=aXbJ@@O1F"}},
        {"time and another date",
         "aXbJ@@O1E",
         {"open X", "TradeTime@CO_ORA=14/01/24 raw=10:00:00", "close X chart raw=aXbJ@@O1E"}},
        {"midnight today shows the date",
         "aXb@@@O1F",
         {"open X", "TradeTime@CO_ORA=15/01/24 raw=00:00:00", "close X chart raw=aXb@@@O1F"}},
        {"phases",
         "aXvNv1vQ",
         {"open X", "Phase@CO_FASE'N=Negoziazione raw=N", "Phase@CO_FASE'1=Connessione raw=1",
          "Phase@CO_FASE'Q= raw=Q", "close X raw=aXvNv1vQ"}},
        {"extended numbers",
         "aXw012Nw11E5w22w31w42w53w64w75w91PwA7wB8wC9wJ1NwL2NwM3NwR4wU5wV6",
         {"open X",
          "AverageVolume@CO_VOLMEDIO=12000",
          "MonthlyAveragePrice@CO_PREZZOMEDIOMENSILE=1.55",
          "HalfYearAveragePrice@CO_PREZZOMEDIOSEMESTRALE=2",
          "RefWeek@CO_PERF_1SETTIMANA=1",
          "RefMonth@CO_PERF_1MESE=2",
          "Ref3Months@CO_PERF_3MESI=3",
          "Ref6Months@CO_PERF_6MESI=4",
          "RefYear@CO_PERF_1ANNO=5",
          "YearHigh@CO_MAX_ANNO=100",
          "NextOpen@CO_APERTSUCC=7",
          "OpenInterest@CO_OPENINTEREST=8",
          "ClosePrice@CO_CHIUSURA=9",
          "Capitalisation@CO_CAPITALIZZAZIONE=1000",
          "ShareCapital@CO_CAPITALE=2000",
          "ShareCount@CO_NUMAZIONI=3000",
          "ReferencePrice@CO_RIFERIMENTO=4",
          "OfficialPrice@CO_UFFICIALE=5",
          "LastPriceValue@CO_UPV=6",
          "close X raw=aXw012Nw11E5w22w31w42w53w64w75w91PwA7wB8wC9wJ1NwL2NwM3NwR4wU5wV6"}},
        {"year low, and the value that clears it",
         "aXw81E5w8999999999",
         {"open X", "YearLow@CO_MIN_ANNO=1.55",
          "YearLow@CO_MIN_ANNO=", "close X raw=aXw81E5w8999999999"}},
        {"lookups, with the code when the name is unknown",
         "aXwEEQwEZZwFG1wGS1wHAZwPI1wPI9",
         {"open X", "MarketType@CO_TIPOMERCATO=Azioni raw=EQ", "MarketType@CO_TIPOMERCATO=ZZ",
          "MarketGroup@CO_GRUPPOMERC=Blue chip raw=G1", "Segment@CO_SEGMENTO=Segmento uno raw=S1",
          "Nature@CO_NATURA=Azione raw=AZ", "Issuer@CO_EMITTENTE=Banca Uno raw=I1",
          "Issuer@CO_EMITTENTE= raw=I9", "close X raw=aXwEEQwEZZwFG1wGS1wHAZwPI1wPI9"}},
        {"texts",
         "aXwIIT0001234567wNFREE TEXTwOFTSEMIB | INDICE FTSE wOABCwK1E5",
         {"open X", "Isin@CO_ISIN=IT0001234567", "ExtraText=FREE TEXT",
          "Underlying@CO_SOTTOSTANTE=INDICE FTSE raw=FTSEMIB", "Underlying@CO_SOTTOSTANTE= raw=ABC",
          "ControlPrice@CO_CONTROLLO=1.55",
          "close X raw=aXwIIT0001234567wNFREE TEXTwOFTSEMIB | INDICE FTSE wOABCwK1E5"}},
        {"dates of extended fields",
         "aXwD20240131wS2099wD19700101wD20240131153000",
         {"open X", "LastPriceDate@CO_DATAUPV=31/01/2024 raw=20240131",
          "ExpiryDate@CO_DATASCAD=15/01/2099 raw=2099",
          "LastPriceDate@CO_DATAUPV=15/01/2024 raw=19700101",
          "LastPriceDate@CO_DATAUPV=31/01/2024 raw=20240131153000",
          "close X raw=aXwD20240131wS2099wD19700101wD20240131153000"}},
        {"catalogue fields",
         "aXx01MTAx021E5x03EUR",
         {"open X", "Generic@CO_MARKET#0=MTA", "Generic@CO_PREZZO#1=1.55 raw=1E5",
          "Generic#2=?EUR raw=EUR", "close X raw=aXx01MTAx021E5x03EUR"}},
        {"book levels and level count",
         "aXzA01ER00SzB25Q1QzL3FzL0",
         {"open X", "BookLevel'A=1.5", "BookLevel'B=5",
          "LevelInfo'F=", "LevelInfo=", "close X raw=aXzA01ER00SzB25Q1QzL3FzL0"}},
        {"letters that carry nothing",
         "aXo5y7wZ5zQ1r1",
         {"open X", "Last@CO_PREZZO'+=1", "close X chart raw=aXo5y7wZ5zQ1r1"}},
    };
    // All rows share the context that holds the lookups, so each row's names depend on the five
    // Set calls above.
    RunGolden(cases, ctx);
}

// Three records in one line produce three opens and three closes, but the sink sees only one line
// end.
TEST(DecodeQuoteLine, SeveralRecordsInOneLine) {
    const Decoded d = Decode("aAAAbJ@@r1d10aBBBr2aCCCc7");
    EXPECT_EQ(d.sink.events,
              (Events{"open AAA", "TradeTime@CO_ORA= raw=10:00:00", "Last@CO_PREZZO'+=1",
                      "LastVolume@CO_QTA=10", "close AAA chart raw=aAAAbJ@@r1d10", "open BBB",
                      "Last@CO_PREZZO'+=2", "close BBB chart raw=aBBBr2", "open CCC",
                      "TotalVolume@CO_QTATOT=7", "close CCC raw=aCCCc7"}));
    // records counts decoded records, not fields. stats.records is 3 here although the line holds
    // six fields.
    EXPECT_EQ(d.stats.records, 3u);
    EXPECT_EQ(d.sink.line_ends, 1);
    // The time of the line goes on to later records: BBB's trade carries AAA's time.
    ASSERT_EQ(d.sink.updates.size(), 5u);
    // Index 3 is BBB's Last, because AAA's three updates come first. 10/24 is 10:00 written as a
    // fraction of a day.
    EXPECT_DOUBLE_EQ(d.sink.updates[3].number2, 10 / 24.0);
}

// A catalogue field that names the code column starts a new record, just as 'a' does, and closes
// the one before it. BBB's raw text therefore begins at that field, not at an 'a'.
TEST(DecodeQuoteLine, CodeColumnClosesTheRecordBeforeIt) {
    const Decoded d = Decode("aAAAr1x04BBBr2");
    EXPECT_EQ(d.sink.events,
              (Events{"open AAA", "Last@CO_PREZZO'+=1", "close AAA chart raw=aAAAr1", "open BBB",
                      "Last@CO_PREZZO'+=2", "close BBB chart raw=x04BBBr2"}));
}

// In a time update, number is the time of day as a fraction of a day. number2 is the date as
// EncodeOleDate writes it, or 0 when the field has no date.
TEST(DecodeQuoteLine, TimeFieldValues) {
    const Decoded d = Decode("aXbJ@@O1FbWZ[");
    ASSERT_EQ(d.sink.updates.size(), 2u);
    DateTimeParts day;
    day.year = 2024;
    day.month = 1;
    day.day = 15;
    EXPECT_DOUBLE_EQ(d.sink.updates[0].number, 10 / 24.0);
    // The date here is the context's today. The event text leaves it out, but the value still
    // carries it.
    EXPECT_DOUBLE_EQ(d.sink.updates[0].number2, *EncodeOleDate(day));
    // 'W' 'Z' '[' are 23:26:27, and no date.
    EXPECT_DOUBLE_EQ(d.sink.updates[1].number, (23 * 3600 + 26 * 60 + 27) / 86400.0);
    EXPECT_EQ(d.sink.updates[1].number2, 0);
}

// The first book (j) carries order counts and the second (k) does not. Both must give the same
// prices and volumes. Missing levels repeat the last price and read their volumes as 0.
TEST(DecodeQuoteLine, BooksWithAndWithoutSizes) {
    // Level 1: bid 10.5 x 100 (3), ask 10.5 + 0.1 x 200 (4); level 2: bid 0.1 lower x 50 (1),
    // ask 0.2 higher x 70 (2); levels 3 to 5 are missing and read as 0.
    const Decoded d = Decode("aXj10ER00TQAS00UQAV0RQBX0Sk10ER00QAS00QAV0QBX0");
    ASSERT_EQ(d.sink.books.size(), 2u);
    for (const QuoteBook& b : d.sink.books) {
        EXPECT_DOUBLE_EQ(b.bid_price[0], 10.5);
        EXPECT_DOUBLE_EQ(b.bid_volume[0], 100);
        EXPECT_DOUBLE_EQ(b.ask_price[0], 10.6);
        EXPECT_DOUBLE_EQ(b.ask_volume[0], 200);
        EXPECT_DOUBLE_EQ(b.bid_price[1], 10.4);
        EXPECT_DOUBLE_EQ(b.bid_volume[1], 50);
        EXPECT_DOUBLE_EQ(b.ask_price[1], 10.8);
        EXPECT_DOUBLE_EQ(b.ask_volume[1], 70);
        for (int level = 2; level < QuoteBook::kLevels; ++level) {
            EXPECT_DOUBLE_EQ(b.bid_price[level], 10.4);
            EXPECT_DOUBLE_EQ(b.ask_price[level], 10.8);
            EXPECT_EQ(b.bid_volume[level], 0);
            EXPECT_EQ(b.ask_volume[level], 0);
        }
    }
    // has_sizes tells the two kinds of book apart. In a book without sizes, the size cells stay 0.
    const QuoteBook& sized = d.sink.books[0];
    EXPECT_TRUE(sized.has_sizes);
    EXPECT_EQ(sized.bid_size[0], 3);
    EXPECT_EQ(sized.ask_size[0], 4);
    EXPECT_EQ(sized.bid_size[1], 1);
    EXPECT_EQ(sized.ask_size[1], 2);
    EXPECT_FALSE(d.sink.books[1].has_sizes);
    EXPECT_EQ(d.sink.books[1].ask_size[0], 0);
    // Each book also fills the best bid and ask cells.
    const Events level1 = {"Book=", "Bid@CO_ACQ(book)=10.5", "BidVolume@CO_QTAACQ(book)=100",
                           "Ask@CO_VEN(book)=10.6", "AskVolume@CO_QTAVEN(book)=200"};
    // The five events after each book's open are a Book event, then level 1 written into the four
    // best bid and ask cells, each marked (book).
    EXPECT_EQ(Events(d.sink.events.begin() + 1, d.sink.events.begin() + 6), level1);
    EXPECT_EQ(Events(d.sink.events.begin() + 6, d.sink.events.begin() + 11), level1);
}

// Book prices are summed as decimals: 0.1 + 0.2 must be the 0.3 a lone ask of 0.3 reads as,
// or a row would flash a tick for a price that did not move.
TEST(DecodeQuoteLine, BookPricesAddUpExactly) {
    const Decoded d = Decode("aXkARQBRQARQARhC");
    ASSERT_EQ(d.sink.books.size(), 1u);
    const QuoteBook& b = d.sink.books[0];
    const double lone_ask = d.sink.updates.back().number;
    // Compared with == rather than a tolerance, so the summed book price must be the very double
    // that the lone ask reads as.
    EXPECT_EQ(lone_ask, 0.3);
    EXPECT_EQ(b.ask_price[0], lone_ask);
    EXPECT_EQ(b.ask_price[1], 0.4);
    // A bid level that the payload does not set stays 0 here, while the asks sum on.
    EXPECT_EQ(b.bid_price[1], 0.0);
    EXPECT_EQ(d.sink.events[4], "Ask@CO_VEN(book)=0.3");
}

TEST(DecodeQuoteLine, FullBookOfFiveLevels) {
    // Bid 100, steps down of 1; ask 100 + 2, steps up of 1; volumes 1..5 and 11..15.
    std::string payload = "1PRQ2R1";
    // Levels 2 to 5 are built from the level number, so that prices step by 1 on each side and
    // volumes rise with the level, as the loop below checks.
    for (int level = 2; level <= 5; ++level)
        payload += "R" + std::string(1, static_cast<char>('Q' + level)) + "R" +
                   std::string(1, static_cast<char>('Q' + 1)) + std::to_string(level);
    const Decoded d = Decode("aXk" + payload);
    // On failure, the decoder's last problem is printed, which shows which part of the generated
    // payload was refused.
    ASSERT_EQ(d.sink.books.size(), 1u) << d.stats.last_problem;
    const QuoteBook& b = d.sink.books[0];
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        EXPECT_DOUBLE_EQ(b.bid_price[level], 100 - level);
        EXPECT_DOUBLE_EQ(b.ask_price[level], 102 + level);
        EXPECT_DOUBLE_EQ(b.bid_volume[level], level + 1);
        EXPECT_DOUBLE_EQ(b.ask_volume[level], 11 + level);
    }
}

// A book level update carries price, volume and count in number, number2 and number3, and the side
// letter in mark. Its level is read from the payload and may go far past the five book levels, 35
// here.
TEST(DecodeQuoteLine, BookLevelValues) {
    const Decoded d = Decode("aXzA01ER00SzBZ7Q0Q");
    ASSERT_EQ(d.sink.updates.size(), 2u);
    EXPECT_EQ(d.sink.updates[0].level, 0);
    EXPECT_DOUBLE_EQ(d.sink.updates[0].number, 1.5);
    EXPECT_DOUBLE_EQ(d.sink.updates[0].number2, 100);
    EXPECT_DOUBLE_EQ(d.sink.updates[0].number3, 2);
    EXPECT_EQ(d.sink.updates[1].mark, 'B');
    EXPECT_EQ(d.sink.updates[1].level, 35);
    EXPECT_DOUBLE_EQ(d.sink.updates[1].number, 7);
}

// A service name set for a phase wins over the built-in name. The name set under 'n' serves the
// phase 'N'. A phase with no service name, 'A' here, keeps its built-in name.
TEST(DecodeQuoteLine, ServicePhaseNamesComeFirst) {
    DecodeContext ctx = test::TestContext();
    ctx.phases.SetServiceName('n', "Continua");
    ctx.phases.SetServiceName('Q', "Asta speciale");
    const Decoded d = Decode("aXvNvQvA", ctx);
    EXPECT_EQ(d.sink.events[1], "Phase@CO_FASE'N=Continua raw=N");
    EXPECT_EQ(d.sink.events[2], "Phase@CO_FASE'Q=Asta speciale raw=Q");
    EXPECT_EQ(d.sink.events[3], "Phase@CO_FASE'A=Apertura raw=A");
}

// With the flag set, the code is shortened as the first three cases show, and a code that is all
// prefix comes back empty. With the flag clear, the code comes back unchanged.
TEST(DecodeQuoteLine, DisplayCode) {
    EXPECT_EQ(DisplayCode("12_ABC~", true), "ABC");
    EXPECT_EQ(DisplayCode("MI1234", true), "1234");
    EXPECT_EQ(DisplayCode("M", true), "");
    EXPECT_EQ(DisplayCode("12_ABC~", false), "12_ABC~");
}

TEST(DecodeQuoteLine, ItalianSeparatorsReachTheTexts) {
    DecodeContext ctx = test::TestContext();
    ctx.formatter = QuoteFormatter(',', '.');
    const Decoded d = Decode("aXr1234Eq1E5", ctx);
    EXPECT_EQ(d.sink.events[1], "Last@CO_PREZZO'+=1.234,5");
    EXPECT_EQ(d.sink.events[2], "ChangePct@CO_VAR=-1,55");
}

// Malformed fields are dropped one by one; the rest of the line still arrives, and nothing
// past the end of the line is read (each line sits in memory of exactly its size).
TEST(DecodeQuoteLine, BadInput) {
    // Forty-one ones make a number that the readers refuse as overlong. The same string is reused
    // in number, book and catalogue payloads.
    const std::string long_digits(41, '1');
    struct Case {
        const char* name;
        std::string line;
        Events events;
        // skipped is the number of fields the decoder dropped. Any good field after a dropped one
        // must still appear in events.
        unsigned skipped;
    } const cases[] = {
        {"time field cut short", "aXb@A", {"open X", "close X raw=aXb@A"}, 1},
        {"4-character time at the end of the line",
         "aXb@AB",
         {"open X", "TradeTime@CO_ORA= raw=00:01:02", "close X chart raw=aXb@AB"},
         0},
        {"date of the time field cut short", "aXbJ@@O1", {"open X", "close X raw=aXbJ@@O1"}, 1},
        {"31 February in the time field is taken as now",
         "aXbJ@@O2Vf1",
         {"open X", "TradeTime@CO_ORA=10:30:00", "Bid@CO_ACQ=1", "close X chart raw=aXbJ@@O2Vf1"},
         0},
        {"hour 24 is taken as now",
         "aXbX@@f1",
         {"open X", "TradeTime@CO_ORA=10:30:00", "Bid@CO_ACQ=1", "close X chart raw=aXbX@@f1"},
         0},
        {"bytes after a time field",
         "aXb@ABO1F99r5",
         {"open X", "TradeTime@CO_ORA=00:01:02", "Last@CO_PREZZO'+=5",
          "close X chart raw=aXb@ABO1F99r5"},
         0},
        {"overlong number",
         "aXr" + long_digits + "f2",
         {"open X", "Bid@CO_ACQ=2", "close X raw=aXr" + long_digits + "f2"},
         1},
        {"unreadable number reads as 0", "aXfJ", {"open X", "Bid@CO_ACQ=", "close X raw=aXfJ"}, 0},
        {"31 February in a date field",
         "aXwD20240231f1",
         {"open X", "Bid@CO_ACQ=1", "close X raw=aXwD20240231f1"},
         1},
        {"book without a whole first level",
         "aXj1Q2Q3Q4Q5f3",
         {"open X", "Bid@CO_ACQ=3", "close X raw=aXj1Q2Q3Q4Q5f3"},
         1},
        {"book with an overlong value",
         "aXk1Q2Q" + long_digits + "Q4f3",
         {"open X", "Bid@CO_ACQ=3", "close X raw=aXk1Q2Q" + long_digits + "Q4f3"},
         1},
        {"one value where two are due",
         "aXe5m1f1",
         {"open X", "Bid@CO_ACQ=1", "close X raw=aXe5m1f1"},
         2},
        {"extended field cut short",
         "aXw8wf1",
         {"open X", "Bid@CO_ACQ=1", "close X raw=aXw8wf1"},
         2},
        {"phase field without a phase",
         "aXvf1",
         {"open X", "Bid@CO_ACQ=1", "close X raw=aXvf1"},
         1},
        {"catalogue fields cut short or out of range",
         "aXxx0xZZ1x00Ax05Zf1",
         {"open X", "Bid@CO_ACQ=1", "close X raw=aXxx0xZZ1x00Ax05Zf1"},
         5},
        {"catalogue number overlong",
         "aXx02" + long_digits + "f1",
         {"open X", "Bid@CO_ACQ=1", "close X raw=aXx02" + long_digits + "f1"},
         1},
        {"book levels cut short",
         "aXzzAzA0zA01Q2zL3zL!f1",
         {"open X", "Bid@CO_ACQ=1", "close X raw=aXzzAzA0zA01Q2zL3zL!f1"},
         6},
        {"fields before any code", "r5f1aXf2", {"open X", "Bid@CO_ACQ=2", "close X raw=aXf2"}, 2},
        {"empty code: its fields have nowhere to go",
         "aYf1ar5x04f6aZf2",
         {"open Y", "Bid@CO_ACQ=1", "close Y raw=aYf1", "open Z", "Bid@CO_ACQ=2",
          "close Z raw=aZf2"},
         4},
        {"a lone letter", "a", {}, 1},
        {"empty line", "", {}, 0},
    };
    // Each case runs with the default test context, so the 'now' of the time cases is that
    // context's current time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.line);
        EXPECT_EQ(d.sink.events, c.events);
        EXPECT_EQ(d.stats.skipped, c.skipped);
    }
}

// last_problem_at is the byte offset in the line of the dropped field: 4, where 'w' starts after
// "aXf1". fields counts only the fields that went through, so the bid alone counts.
TEST(DecodeQuoteLine, ReportsWhatWasWrongAndWhere) {
    const Decoded d = Decode("aXf1wD20240231");
    EXPECT_EQ(d.stats.skipped, 1u);
    EXPECT_STREQ(d.stats.last_problem, "date that does not exist");
    EXPECT_EQ(d.stats.last_problem_at, 4u);
    EXPECT_EQ(d.stats.fields, 1u);
}

// Two hundred fields in one record reach the sink in several parts. Only the first part opens,
// only the last one closes, and raw text comes only with the close. All 200 updates still arrive.
TEST(DecodeQuoteLine, LongRecordArrivesInParts) {
    std::string line = "aX";
    for (int i = 0; i < 200; ++i)
        line += "c" + std::to_string(i);
    RecordingSink sink;
    struct PartCheck : QuoteSink {
        int parts = 0, opens = 0, closes = 0;
        std::size_t updates = 0;
        bool raw_only_at_close = true;
        void OnRecord(const QuoteRecord& r) override {
            ++parts;
            opens += r.opens;
            closes += r.closes;
            updates += r.updates.size();
            // A part that does not close but carries raw text clears the flag, as does an open on
            // any part but the first, or its absence on the first.
            if (!r.closes && !r.raw_text.empty())
                raw_only_at_close = false;
            if (r.opens != (parts == 1))
                raw_only_at_close = false;
        }
    } check;
    const ExactLine exact(line);
    DecodeQuoteLine(exact.view(), check, test::TestContext());
    EXPECT_GT(check.parts, 1);
    EXPECT_EQ(check.opens, 1);
    EXPECT_EQ(check.closes, 1);
    EXPECT_EQ(check.updates, 200u);
    EXPECT_TRUE(check.raw_only_at_close);
}

// Throws for the one code it was given and records every other code it sees, in order.
class ThrowingSink : public QuoteSink {
public:
    explicit ThrowingSink(std::string code) : code_(std::move(code)) {}
    void OnRecord(const QuoteRecord& record) override {
        if (record.code == code_)
            throw std::runtime_error("window gone");
        seen.emplace_back(record.code);
    }
    std::vector<std::string> seen;

private:
    std::string code_;
};

// The decoder catches the sink's exception, counts it in sink_failures, and goes on to the next
// record. Only BBB is missing from what the sink saw.
TEST(DecodeQuoteLine, SinkThatThrowsLosesOnlyItsOwnUpdate) {
    ThrowingSink sink("BBB");
    const DecodeStats stats = DecodeQuoteLine("aAAAr1aBBBr2aCCCr3", sink, test::TestContext());
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"AAA", "CCC"}));
    EXPECT_EQ(stats.sink_failures, 1u);
    EXPECT_EQ(stats.records, 3u);
}

// QuoteSinkList catches each sink's exception itself, so the decoder counts no failure. The
// handler gets the sink's index in the list and the exception text. Adding a sink twice keeps one
// entry, so the recording sink gets two parts, not four.
TEST(QuoteSinkList, EachSinkIsGuardedOnItsOwn) {
    ThrowingSink failing("AAA");
    RecordingSink recording;
    QuoteSinkList list;
    list.Add(&failing);
    list.Add(&recording);
    list.Add(&recording); // twice is once
    std::vector<std::string> reported;
    list.SetFailureHandler([&](std::size_t index, const std::string& what) {
        reported.push_back(std::to_string(index) + " " + what);
    });
    const DecodeStats stats = DecodeQuoteLine("aAAAr1aBBBr2", list, test::TestContext());
    EXPECT_EQ(stats.sink_failures, 0u);
    EXPECT_EQ(list.failures(), 1u);
    EXPECT_EQ(reported, (std::vector<std::string>{"0 window gone"}));
    EXPECT_EQ(failing.seen, (std::vector<std::string>{"BBB"}));
    EXPECT_EQ(recording.parts, 2);
    EXPECT_EQ(recording.line_ends, 1);
}

// A sink that removes itself inside OnRecord must not break the walk. The sink after it still gets
// both records, and the removed one is called only once.
TEST(QuoteSinkList, SinkMayRemoveItselfDuringTheWalk) {
    QuoteSinkList list;
    struct SelfRemoving : QuoteSink {
        QuoteSinkList* list = nullptr;
        int calls = 0;
        void OnRecord(const QuoteRecord&) override {
            ++calls;
            list->Remove(this);
        }
    } first;
    first.list = &list;
    RecordingSink after;
    list.Add(&first);
    list.Add(&after);
    DecodeQuoteLine("aAAAr1aBBBr2", list, test::TestContext());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(after.parts, 2);
    EXPECT_EQ(list.size(), 1u);
}

// QuoteColumnFromName does not match "co_prezzo", so a column must be named as written.
// QuoteColumnKindFromName accepts a name padded with spaces, and gives no value for an unknown
// kind.
TEST(QuoteFieldNames, CoverEveryField) {
    EXPECT_EQ(QuoteFieldName(QuoteField::TradeTime), "TradeTime");
    EXPECT_EQ(QuoteFieldName(QuoteField::Generic), "Generic");
    EXPECT_EQ(QuoteColumnName(QuoteColumn::CO_MARKET), "CO_MARKET");
    EXPECT_EQ(QuoteColumnFromName("CO_PERF_1ANNO"), QuoteColumn::CO_PERF_1ANNO);
    EXPECT_EQ(QuoteColumnFromName("co_prezzo"), QuoteColumn::None);
    EXPECT_EQ(QuoteColumnKindFromName(" nu "), QuoteColumnKind::Number);
    EXPECT_FALSE(QuoteColumnKindFromName("XX").has_value());
}

} // namespace
} // namespace velq

namespace velq {
namespace {

// Numeric fields are read in one pass when their payload has the common shape and cut first
// otherwise; both readings must agree with the notation's definition (the reader that rewrites
// the text in full) on any payload.
TEST(DecodeQuoteLine, OnePassAndCutReadingsAgree) {
    // Every third character comes from the whole alphabet, with separators, signs and spaces. The
    // others come from its first twenty characters, so most payloads have the common shape and
    // some are cut.
    const std::string alphabet = "0123456789@ABCDEFGHIKLMNPJO-.+ QRSTUVWXYZ[|";
    // A fixed seed and a 64-bit linear congruential step give the same 20000 payloads on every
    // run. The top 31 bits of the state are used.
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(seed >> 33);
    };
    const DecodeContext ctx = test::TestContext();
    for (int round = 0; round < 20000; ++round) {
        std::string payload;
        const std::size_t length = next() % 12;
        for (std::size_t i = 0; i < length; ++i)
            payload += alphabet[next() % (i % 3 == 2 ? alphabet.size() : 20)];
        SCOPED_TRACE("payload " + payload);

        // One number (f: bid).
        {
            // The c1 after the payload checks that the decoder finds where the bid ends, whatever
            // the payload holds.
            const Decoded d = Decode("aXf" + payload + "c1", ctx);
            // The reference reader, run with no lead character. When it reports Overlong, the
            // decoder must drop the bid, so only c1's update is left.
            const WireNumber n = detail::ReadWireNumberSlow(payload, '\0');
            if (n.status == WireNumberStatus::Overlong) {
                ASSERT_EQ(d.sink.updates.size(), 1u);
            } else {
                ASSERT_EQ(d.sink.updates.size(), 2u);
                EXPECT_EQ(d.sink.updates[0].number, n.value);
                EXPECT_EQ(d.sink.events[1], "Bid@CO_ACQ=" + QuoteFormatter().Number(n.value));
            }
            // Holds in both branches, since a payload that is refused still must not swallow the
            // next field.
            EXPECT_EQ(d.sink.updates.back().number, 1); // the field after it is found
        }
        // Two values (m: low and high).
        {
            const Decoded d = Decode("aXm" + payload + "c1", ctx);
            WireValue values[2];
            // The payload must split into at least two values. Otherwise the decoder drops the
            // field, and only c1's update arrives.
            const bool two = SplitWireValues(payload, values, 2) >= 2;
            const WireNumber a =
                two ? detail::ReadWireNumberSlow(values[0].rest, values[0].lead) : WireNumber{};
            const WireNumber b =
                two ? detail::ReadWireNumberSlow(values[1].rest, values[1].lead) : WireNumber{};
            if (!two || a.status == WireNumberStatus::Overlong ||
                b.status == WireNumberStatus::Overlong) {
                ASSERT_EQ(d.sink.updates.size(), 1u);
            } else {
                ASSERT_EQ(d.sink.updates.size(), 3u);
                EXPECT_EQ(d.sink.updates[0].number, a.value);
                EXPECT_EQ(d.sink.updates[1].number, b.value);
            }
        }
    }
}

// Every reader of a record gets the same text, written once; a reader that keeps the value
// can write the same text itself later.
TEST(DecodeQuoteLine, TextIsWrittenOnceForEveryReader) {
    // Keeps, for every update, the text view as received, an owned copy of it, and its display
    // value, so the two readers can be compared afterwards.
    struct Reader : QuoteSink {
        std::vector<std::string_view> seen;
        std::vector<std::string> texts;
        std::vector<DisplayValue> values;
        void OnRecord(const QuoteRecord& record) override {
            for (const QuoteUpdate& u : record.updates) {
                seen.push_back(u.text);
                texts.emplace_back(u.text.view());
                values.push_back(u.text.value());
            }
        }
    } first, second;
    QuoteSinkList list;
    list.Add(&first);
    list.Add(&second);
    DecodeContext ctx = test::TestContext();
    ctx.formatter = QuoteFormatter(',', '.');
    // The line gives a last price, a change, a time with a date other than today, and a phase:
    // four updates, one text each.
    DecodeQuoteLine("aXr1234E5q1E5bJ@@O1EvN", list, ctx);
    ASSERT_EQ(first.texts.size(), 4u);
    EXPECT_EQ(first.texts,
              (std::vector<std::string>{"1.234,55", "-1,55", "14/01/24", "Negoziazione"}));
    EXPECT_EQ(second.texts, first.texts);
    for (std::size_t i = 0; i < first.seen.size(); ++i) {
        SCOPED_TRACE(i);
        // The same data pointer shows the text was written once into a shared buffer, not once for
        // each reader.
        EXPECT_EQ(first.seen[i].data(), second.seen[i].data());
        // A display value that is not plain text, formatted again into a fresh buffer with the
        // same formatter, must give back the text the readers saw.
        if (first.values[i].format != DisplayFormat::Text) {
            char buf[kMaxDisplayText];
            EXPECT_EQ(ctx.formatter.Format(first.values[i], buf), first.texts[i]);
        }
    }
    // The last price is a Number with two decimals, the change a Percent, and the time with
    // another date a ShortDate.
    EXPECT_EQ(first.values[0].format, DisplayFormat::Number);
    EXPECT_EQ(first.values[0].decimals, 2);
    EXPECT_EQ(first.values[1].format, DisplayFormat::Percent);
    EXPECT_EQ(first.values[2].format, DisplayFormat::ShortDate);
}

} // namespace
} // namespace velq
