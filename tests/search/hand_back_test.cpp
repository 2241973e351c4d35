/*
 * Checks how a search page's hand-back text becomes code/description entries, how those entries
 * are routed by whoever opened the search, and how the underlying-instrument search picks a kind
 * and an input field and retries. The routing test builds its entries through ReadAddToVlq, so a
 * change in the parser shows up there too. UnderlyingSearch is driven by Start and then by Tick,
 * and each call returns the step the caller must take.
 */
#include "search/hand_back_route.h"
#include "search/underlying_search.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Renders each entry as "[code=description]", so one string comparison checks the count, the order
// and both fields; an empty list gives "".
std::string Joined(const std::vector<SearchEntry>& entries) {
    std::string out;
    for (const SearchEntry& e : entries)
        out += "[" + e.code + "=" + e.description + "]";
    return out;
}

// Entries are separated by "||" and a code from its description by a single "|". Outer spaces are
// trimmed, empty pieces are skipped, and an entry whose code holds a space is dropped alone. CR
// and LF are removed from a description while a later "|" stays in it, as "and bar" shows.
TEST(HandBack, AddToVlqPiecesAreCheckedAndCleaned) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"A1|Alpha One||A2|Alpha Two", "[A1=Alpha One][A2=Alpha Two]"},
        {"  A1|Alpha One  ", "[A1=Alpha One]"},
        {"", ""},
        {"A1", "[A1=]"},
        {"A 1|bad code||A2|ok", "[A2=ok]"},
        {"A1|line\r\nbreak|and bar", "[A1=linebreakand bar]"},
        {"AS+X,Y|desc", ""}, // a code that would smuggle an active-set list
        {"||A2|x", "[A2=x]"},
        {"A1|Citt\xC3\xA0", "[A1=Citt\xE0]"}, // the page's UTF-8 becomes the program's cp1252
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(ReadAddToVlq(c.text)), c.expected) << c.text;

    std::string many;
    // 600 well-formed entries go in and 500 come out, so the parser caps the count and drops the
    // rest.
    for (int i = 0; i < 600; ++i)
        many += "C" + std::to_string(i) + "|d||";
    EXPECT_EQ(ReadAddToVlq(many).size(), 500u);
}

TEST(HandBack, RoutedByWhoOpenedTheSearch) {
    const auto entries = ReadAddToVlq("A1|Alpha One||A2|Alpha Two");
    // A chart takes only the first entry and closes the window; a signal dialog gets every code;
    // tables get every entry with the window left open. An empty list on a chart closes nothing.
    const HandBackRoute chart = RouteHandBack(SearchCaller::Chart, entries);
    ASSERT_TRUE(chart.chosen);
    EXPECT_EQ(chart.chosen->code, "A1");
    EXPECT_EQ(chart.chosen->description, "Alpha One");
    EXPECT_TRUE(chart.close_window);

    const HandBackRoute signal = RouteHandBack(SearchCaller::SignalDialog, entries);
    EXPECT_EQ(signal.signal_codes, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_TRUE(signal.close_window);

    const HandBackRoute tables = RouteHandBack(SearchCaller::Tables, entries);
    EXPECT_EQ(tables.table_entries.size(), 2u);
    EXPECT_FALSE(tables.close_window);

    EXPECT_FALSE(RouteHandBack(SearchCaller::Chart, {}).close_window);
}

TEST(UnderlyingSearch, KindsAndFields) {
    // Text starting with "cb" in either case gives kind 2; other text, even a lone "C", gives 3.
    EXPECT_EQ(OptionsSearchKind("cbFIB"), 2);
    EXPECT_EQ(OptionsSearchKind("CB"), 2);
    EXPECT_EQ(OptionsSearchKind("ENI"), 3);
    EXPECT_EQ(OptionsSearchKind("C"), 3);
    // Kinds 4 and 5 map to their field ids; a kind with no field, such as 7, gives an empty
    // string.
    EXPECT_EQ(UnderlyingInputId(4), "CwIsinSottostante");
    EXPECT_EQ(UnderlyingInputId(5), "FuturesIsinSottostante");
    EXPECT_TRUE(UnderlyingInputId(7).empty());
}

TEST(UnderlyingSearch, RetriesThreeTimesThenDrops) {
    using Step = UnderlyingSearch::Step;
    UnderlyingSearch s;
    // Ready at Start means Run at once with nothing pending. Not ready means Wait, then three
    // unready Ticks still Wait and the fourth gives Dropped. After a drop, even a ready Tick stays
    // Idle until the next Start.
    EXPECT_EQ(s.Start(3, "IT0003132476", true), Step::Run);
    EXPECT_FALSE(s.Pending());

    EXPECT_EQ(s.Start(5, "IT0000000001", false), Step::Wait);
    EXPECT_EQ(s.Tick(false), Step::Wait);
    EXPECT_EQ(s.Tick(false), Step::Wait);
    EXPECT_EQ(s.Tick(false), Step::Wait);
    EXPECT_EQ(s.Tick(false), Step::Dropped);
    EXPECT_EQ(s.Tick(true), Step::Idle);

    EXPECT_EQ(s.Start(4, "X", false), Step::Wait);
    EXPECT_EQ(s.Tick(false), Step::Wait);
    // A ready Tick runs the search kept from Start (kind 4) and clears the pending state.
    EXPECT_EQ(s.Tick(true), Step::Run);
    EXPECT_EQ(s.Kind(), 4);
    EXPECT_FALSE(s.Pending());
}

} // namespace
} // namespace velq
