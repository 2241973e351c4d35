/*
 * Tests four table pieces fed from service text. ColumnCatalogue is built from lookup rows,
 * SubsetCache is filled by SUBSET lines and TDynaListManager by DYNALIST lines. TableRows holds
 * grid rows keyed by code and reports to a RowsObserver. Its cell and tick updates queue dirty
 * cells, which TakeDirty drains, and the observer hears one "dirty" for a whole batch of updates.
 * Moving and removing rows leaves no dirty cells queued.
 */
#include "tables/column_catalogue.h"
#include "tables/dyna_list.h"
#include "tables/subset_cache.h"
#include "tables/table_rows.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(ColumnCatalogue, RowsBecomeDescriptorsAndTypicalUsesMatchAsSubstrings) {
    // Each row is a list of field and value pairs; fields left out fall back to defaults, as the
    // last two rows show.
    const std::vector<LookupRow> rows = {
        {{"fld_ident", "CO_CODICE"},
         {"ita_desc", "Codice"},
         {"align", "L"},
         {"width", "60"},
         {"kind", " st "},
         {"typical_use", "ALL"}},
        {{"fld_ident", "CO_PREZZO"},
         {"ita_desc", "Prezzo"},
         {"ita_desc_long", "Ultimo prezzo"},
         {"align", "R"},
         {"width", "x"},
         {"kind", "nu"},
         {"typical_use", "XAZ,OBB"}},
        {{"fld_ident", "CO_FASE"}, {"align", "C"}, {"kind", "CO"}, {"typical_use", "FUT"}},
        {{"fld_ident", "CO_X"}, {"align", "?"}, {"kind", "CU"}},
    };
    const ColumnCatalogue catalogue = ColumnCatalogue::FromRows(rows);
    ASSERT_EQ(catalogue.size(), 4);
    EXPECT_EQ(catalogue.IndexOf("CO_PREZZO"), 1);
    // IndexOf is case-sensitive: the lower-case name is not found.
    EXPECT_EQ(catalogue.IndexOf("co_prezzo"), -1);
    const TDescrittoreColonna& price = *catalogue.At(1);
    EXPECT_EQ(price.DescrizioneLunga, "Ultimo prezzo");
    EXPECT_EQ(price.Allineamento, ColumnAlignment::Right);
    EXPECT_EQ(price.Larghezza, 80) << "unreadable width keeps the default";
    EXPECT_EQ(price.Tipo, ColumnKind::Number);
    // The stored use list gains a trailing comma.
    EXPECT_EQ(price.UsoTipico, "XAZ,OBB,");
    EXPECT_EQ(catalogue.At(2)->Allineamento, ColumnAlignment::Centre);
    EXPECT_EQ(catalogue.At(2)->Tipo, ColumnKind::Fourth);
    // An unknown alignment such as ? falls back to Left.
    EXPECT_EQ(catalogue.At(3)->Allineamento, ColumnAlignment::Left);
    EXPECT_EQ(catalogue.At(3)->Tipo, ColumnKind::Currency);
    // At returns null past the last column.
    EXPECT_EQ(catalogue.At(4), nullptr);

    // "AZ" is the tail of "XAZ": the service's lists are matched as text.
    EXPECT_EQ(catalogue.ColumnsForUse("az"), (std::vector<int>{0, 1}));
    // Column 0, whose use is ALL, is in every result; column 3 has no use list and is in none.
    EXPECT_EQ(catalogue.ColumnsForUse("FUT"), (std::vector<int>{0, 2}));
    EXPECT_EQ(catalogue.ColumnsForUse("NONE"), (std::vector<int>{0}));
}

TEST(SubsetCache, LinesFillBasketsAndTheAfterHoursCopy) {
    SubsetCache cache;
    EXPECT_EQ(ApplySubsetLine(cache, "SUBSET-BEGIN MIB30").kind, SubsetLineKind::Begin);
    // Items are split on |, and the empty items between the trailing bars are skipped, leaving
    // two.
    const SubsetEvent items = ApplySubsetLine(cache, "SUBSET:MIB30:1_ENI=ENI|1_TIT=TELECOM||");
    EXPECT_EQ(items.basket_size, 2);
    ApplySubsetLine(cache, "SUBSET:MIB30:1_F=FIAT");
    // Find ignores case in the basket name.
    EXPECT_EQ(*cache.Find("mib30"),
              (std::vector<std::string>{"1_ENI=ENI", "1_TIT=TELECOM", "1_F=FIAT"}));
    // Each item also lands in the MIB30-TAH basket, with its 1_ prefix replaced by 26_.
    EXPECT_EQ(*cache.Find("MIB30-TAH"),
              (std::vector<std::string>{"26_ENI=ENI", "26_TIT=TELECOM", "26_F=FIAT"}));
    // The trailing space after the basket name is not kept.
    const SubsetEvent end = ApplySubsetLine(cache, "SUBSET-END MIB30 ");
    EXPECT_EQ(end.kind, SubsetLineKind::End);
    EXPECT_EQ(end.basket, "MIB30");
    ApplySubsetLine(cache, "SUBSET-BEGIN MIB30");
    EXPECT_EQ(cache.Find("MIB30"), nullptr) << "a new answer replaces the basket";
    // An item line without a second colon is ignored.
    EXPECT_EQ(ApplySubsetLine(cache, "SUBSET:no-colon").kind, SubsetLineKind::None);
}

TEST(DynaList, LookupRules) {
    TDynaListManager lists;
    EXPECT_TRUE(lists.HandleLine("DYNALIST:EMITTENTI_SD:A=Alpha")) << "taken, but no list yet";
    // A missing list or key looks up as the key followed by ?.
    EXPECT_EQ(lists.Lookup("EMITTENTI_SD", "A"), "A?");
    lists.HandleLine("DYNALIST-BEGIN EMITTENTI_SD");
    lists.HandleLine("DYNALIST:EMITTENTI_SD:B=Beta|AB|A=Alpha");
    lists.HandleLine("DYNALIST-END EMITTENTI_SD");
    EXPECT_EQ(lists.Lookup("emittenti_sd", "A"), "Alpha");
    // An entry without = resolves to its own text.
    EXPECT_EQ(lists.Lookup("EMITTENTI_SD", "AB"), "AB");
    EXPECT_EQ(lists.Lookup("EMITTENTI_SD", "C"), "C?");
    // An empty key stays empty rather than becoming ?.
    EXPECT_EQ(lists.Lookup("EMITTENTI_SD", ""), "");
    // HandleLine returns false for lines that are not DYNALIST ones.
    EXPECT_FALSE(lists.HandleLine("SUBSET-BEGIN X"));
}

// Records the notifications the tests check; RowsAppended records nothing.
class RecordingObserver final : public RowsObserver {
public:
    void RowsAboutToReset() override { events.push_back("reset?"); }
    void RowsReset() override { events.push_back("reset"); }
    void RowsAboutToAppend(int first, int last) override {
        events.push_back("append " + std::to_string(first) + "-" + std::to_string(last));
    }
    void RowsAppended() override {}
    void CellsDirty() override { events.push_back("dirty"); }
    std::vector<std::string> events;
};

TEST(TableRows, FeedUpdatesEveryRowOfACodeAndCoalescesChanges) {
    TableRows rows;
    RecordingObserver observer;
    rows.SetObserver(&observer);
    rows.SetSpecialColumns({.code = 0,
                            .description = 1,
                            .last = 2,
                            .ask = 3,
                            .bid = 4,
                            .change = 5,
                            .control_change = 6});
    // Rows hold a code and a description, and two rows share a code that differs only in case.
    rows.Append({{"1_ENI", "ENI"}, {"1_TIT", "TELECOM"}, {"1_eni", "ENI again"}});
    EXPECT_EQ(rows.at(0).Cell(1), "ENI");
    EXPECT_EQ(rows.Find("1_Eni").size(), 2u);

    // A change to a code's cell marks that cell on every row with the code, here rows 0 and 2.
    rows.SetCellText("1_ENI", 2, "12,5");
    rows.SetCellText("1_ENI", 2, "12,6");
    rows.SetCellText("1_TIT", 2, "0,9");
    rows.SetCellText("1_TIT", 2, "0,9"); // unchanged text: no repaint
    // An unknown code changes nothing.
    rows.SetCellText("NOPE", 2, "1");
    EXPECT_EQ(std::count(observer.events.begin(), observer.events.end(), "dirty"), 1)
        << "one wake-up per frame";
    std::vector<std::pair<int, int>> cells;
    rows.TakeDirty([&](int r, int c) { cells.emplace_back(r, c); });
    // Cells come out once each, in the order first marked: 1_ENI's rows 0 and 2 before row 1. Row
    // 2 holds the last text set.
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 2}, {2, 2}, {1, 2}}));
    EXPECT_EQ(rows.at(2).Cell(2), "12,6");

    // The second, higher ask price gives a rise mark with fade 36; the last mark is set directly.
    rows.SetPrice("1_TIT", TickChannel::Ask, 1.0);
    rows.SetPrice("1_TIT", TickChannel::Ask, 1.1);
    rows.SetLastMark("1_TIT", '-');
    EXPECT_EQ(rows.at(1).Tick(TickChannel::Ask), (TickState{'+', 36}));
    EXPECT_EQ(rows.at(1).Tick(TickChannel::Last), (TickState{'-', 36}));
    cells.clear();
    rows.TakeDirty([&](int r, int c) { cells.emplace_back(r, c); });
    // The ask tick dirties column 3 and the last mark column 2, as mapped by SetSpecialColumns.
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, 3}, {1, 2}}));

    // Only the rows in view fade.
    EXPECT_FALSE(rows.FadeRows(0, 1));
    EXPECT_TRUE(rows.FadeRows(1, 5));
    EXPECT_EQ(rows.at(1).Tick(TickChannel::Ask).fade, 35);
}

TEST(TableRows, StructuralEditsKeepLiveValuesAndIndex) {
    TableRows rows;
    rows.Append({{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}});
    rows.SetCellText("C", 0, "live");
    // Moved rows keep their relative order and their live cell text.
    rows.Move({2, 3}, 0);
    EXPECT_EQ(rows.Codes(0, 10), (std::vector<std::string>{"C", "D", "A", "B"}));
    EXPECT_EQ(rows.at(0).Cell(0), "live");
    // Moving to size() places the row last.
    rows.Move({0}, rows.size());
    EXPECT_EQ(rows.Codes(0, 10), (std::vector<std::string>{"D", "A", "B", "C"}));
    rows.Remove({1, 3});
    EXPECT_EQ(rows.Codes(0, 10), (std::vector<std::string>{"D", "B"}));
    // The code index follows the edits and still ignores case.
    EXPECT_EQ(rows.Find("b")[0], 1);
    EXPECT_TRUE(rows.Find("C").empty());
    EXPECT_FALSE(rows.HasDirty()) << "a structural change repaints everything";
}

} // namespace
} // namespace velq
