/*
 * Drives SearchTree, the model behind the search window's market tree, with an injected clock and
 * log sink. Markets load from "code=name" strings. Opening a node either asks the service with an
 * ILIST line or reuses the children it already has. IGROUP and ILIST answer lines fill in groups
 * and instrument rows. A request keeps the tree Waiting until its END line arrives or until
 * fifteen seconds pass on the injected clock, which moves only when a test adds to `now`.
 */
#include "search/search_tree.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using namespace std::chrono_literals;

struct Fixture {
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> log;
    // The tree's lambdas capture `this`, so `now` and `log` must be declared above `tree` to be
    // built before it.
    SearchTree tree{[this] { return now; }, [this](const std::string& t) { log.push_back(t); }};

    // The blank " " entry is skipped, which leaves two roots.
    Fixture() { tree.CaricaMercati({"MK=Mercato K", " ", "AA=Azioni A"}); }

    // Flattens the rows the window would show as "caption/code"; group rows carry an empty code.
    std::vector<std::string> Captions(const SearchNode& node) {
        std::vector<std::string> out;
        for (const auto& row : SearchTree::Content(node).rows)
            out.push_back(row.caption + "/" + row.code);
        return out;
    }
};

TEST(SearchTree, MarketsLoadOnceSortedByName) {
    Fixture f;
    ASSERT_EQ(f.tree.Roots().size(), 2u);
    EXPECT_EQ(f.tree.Roots()[0]->caption, "Azioni A");
    EXPECT_EQ(f.tree.Markets(), (std::vector<std::string>{"Azioni A=AA", "Mercato K=MK"}));
    // Markets load once: a second load returns false and leaves the roots and the index untouched.
    EXPECT_FALSE(f.tree.CaricaMercati({"ZZ=Other"}));
    EXPECT_EQ(f.tree.Roots().size(), 2u);
    EXPECT_EQ(f.tree.TrovaNodo("ZZ"), nullptr);
    // Lookup trims spaces around the code.
    EXPECT_EQ(f.tree.TrovaNodo(" MK "), f.tree.Roots()[1].get());
}

TEST(SearchTree, GroupsThenInstrumentsOfAGroup) {
    Fixture f;
    SearchNode* mk = f.tree.TrovaNodo("MK");
    SearchOpenDecision open = f.tree.Open(*mk);
    EXPECT_EQ(open.action, SearchOpen::Request);
    EXPECT_EQ(open.request_line, "ILIST MK");
    EXPECT_TRUE(f.tree.Waiting());

    SearchLineEffect effect;
    for (const char* line : {"IGROUP-BEGIN MK", "IGROUP:MK|G1|Alpha|G2|Beta", "igroup-end MK"})
        ASSERT_TRUE(f.tree.HandleLine(line, &effect)) << line;
    EXPECT_TRUE(effect.list_ended);
    EXPECT_EQ(effect.node, mk);
    EXPECT_FALSE(f.tree.Waiting());
    ASSERT_EQ(mk->children.size(), 2u);
    EXPECT_EQ(mk->children[0]->caption, "G1 --> Alpha");
    // A group's code joins the market, the group id and its name with "|", while its caption is
    // "id --> name".
    EXPECT_EQ(mk->children[1]->info.code, "MK|G2|Beta");
    EXPECT_TRUE(mk->expanded);
    EXPECT_EQ(f.Captions(*mk), (std::vector<std::string>{"G1 --> Alpha/", "G2 --> Beta/"}));

    SearchNode* g1 = f.tree.TrovaNodo("MK|G1|Alpha");
    ASSERT_NE(g1, nullptr);
    open = f.tree.Open(*g1);
    EXPECT_EQ(open.action, SearchOpen::Request);
    EXPECT_EQ(open.request_line, "ILIST MK|G1|Alpha");

    // The "11AD-LINE=x" pair is dropped, so only A1 and A2 become rows.
    for (const char* line : {"ILIST-BEGIN MK|G1|Alpha", "ILIST:MK|G1|Alpha:A1=Alpha One|11AD-LINE=x",
                             "ILIST:MK|G1|Alpha:A2=Alpha Two", "ILIST-END MK|G1|Alpha"})
        ASSERT_TRUE(f.tree.HandleLine(line)) << line;
    EXPECT_EQ(f.Captions(*g1), (std::vector<std::string>{"Alpha One/A1", "Alpha Two/A2"}));

    // Asked once: shown again without a request.
    EXPECT_EQ(f.tree.Open(*g1).action, SearchOpen::Show);
    EXPECT_FALSE(f.tree.Waiting());
    // An expanded market collapses; a market with children expands instead of asking.
    EXPECT_EQ(f.tree.Open(*mk).action, SearchOpen::Collapse);
    EXPECT_FALSE(mk->expanded);
    EXPECT_EQ(f.tree.Open(*mk).action, SearchOpen::Expand);
    EXPECT_TRUE(mk->expanded);
}

TEST(SearchTree, AnswersForUnknownNodesAndOtherLines) {
    Fixture f;
    // "taken" means HandleLine claimed the line, even when it changed nothing. Answers for unknown
    // nodes or with an empty code are consumed; lowercase "ilist:" and other prefixes are not.
    struct Case {
        const char* line;
        bool taken;
    } cases[] = {
        {"IGROUP:XX|G|N", true},      // unknown parent: ignored
        {"ILIST:XX:A=B", true},       // unknown node
        {"ilist:MK:A=B", false},      // "ILIST:" is compared exactly
        {"ILIST-BEGIN", true},        // empty code
        {"ILISTX", false},
        {"MARQUEE:text", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.tree.HandleLine(c.line), c.taken) << c.line;
    // None of the consumed lines touched MK.
    EXPECT_TRUE(f.tree.TrovaNodo("MK")->info.entries.empty());
    EXPECT_TRUE(f.tree.TrovaNodo("MK")->children.empty());
}

TEST(SearchTree, GroupNamesWithColonsAndOddFields) {
    Fixture f;
    // The trailing "G3" has no name, so it is logged once, and the two complete pairs still become
    // children; "Ratio 1:2" keeps its colon.
    f.tree.HandleLine("IGROUP:MK|G1|Ratio 1:2|G2|Beta|G3");
    ASSERT_EQ(f.tree.TrovaNodo("MK")->children.size(), 2u);
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_NE(f.log[0].find("G3"), std::string::npos);
    // The node is the longest known code followed by ":", not the text before the first ":".
    f.tree.HandleLine("ILIST:MK|G1|Ratio 1:2:R1=Uno|R2=Due");
    SearchNode* g1 = f.tree.TrovaNodo("MK|G1|Ratio 1:2");
    ASSERT_NE(g1, nullptr);
    // Rows come out sorted by caption: "Due" before "Uno", though R1 was sent first.
    EXPECT_EQ(f.Captions(*g1), (std::vector<std::string>{"Due/R2", "Uno/R1"}));
    // A new group list drops the old groups and their index.
    f.tree.HandleLine("IGROUP-BEGIN MK");
    EXPECT_EQ(f.tree.TrovaNodo("MK|G1|Ratio 1:2"), nullptr);
    EXPECT_TRUE(f.tree.TrovaNodo("MK")->children.empty());
}

TEST(SearchTree, AnUnansweredRequestEndsItsWaitAfterFifteenSeconds) {
    Fixture f;
    SearchNode* aa = f.tree.TrovaNodo("AA");
    ASSERT_EQ(f.tree.Open(*aa).action, SearchOpen::Request);
    // At 14 s the wait still holds; at 15 s ExpireWait ends it and returns true once, then false.
    f.now += 14s;
    EXPECT_FALSE(f.tree.ExpireWait());
    EXPECT_TRUE(f.tree.Waiting());
    f.now += 1s;
    EXPECT_TRUE(f.tree.ExpireWait());
    EXPECT_FALSE(f.tree.Waiting());
    EXPECT_FALSE(f.tree.ExpireWait());
    // It can be asked again.
    EXPECT_EQ(f.tree.Open(*aa).action, SearchOpen::Request);
}

} // namespace
} // namespace velq
