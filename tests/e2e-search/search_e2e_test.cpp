// The search window against velqsim: the market tree from the service's list, a group opened
// with "ILIST <node>", its instruments added to a table and streamed at once.
#include "../e2e/main_window_fixture.h"
#include "../e2e/spin_until.h"
#include "../e2e/velqsim_process.h"
#include "search/ui/form_search.h"
#include "search/ui/search_result_list.h"
#include "search/ui/search_workspace.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/table_workspace.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// The "*" wildcard with MatchRecursive returns every item at any depth. The first whose code role
// equals `code` is returned, or nullptr if the node is not there yet, which lets SpinUntil poll on
// it.
QTreeWidgetItem* ItemOf(QTreeWidget* tree, const QString& code) {
    for (QTreeWidgetItem* item :
         tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
        if (item->data(0, TFormSearch::kNodeCodeRole).toString() == code)
            return item;
    return nullptr;
}

TEST(SearchEndToEnd, AGroupsInstrumentsJoinATableAndTick) {
    // Called only for the application object it provides, which must exist before any widget.
    GuiApp();
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    // Mia starts with one row, the index, so adding `take` instruments makes 1 + take rows.
    ASSERT_TRUE(WriteDemoTable(dir.path(), "Mia", {{"90_VX1IDX", "Velq 40"}}));

    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), "/nonexistent/", o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(SpinUntil([&] { return form.TableSide().Tables() && form.TableSide().Grid(); }, 20000));
    TableController& table = *form.TableSide().Tables();
    ASSERT_TRUE(SpinUntil([&] { return table.TableName() == "Mia"; }, 5000));

    // Opening the search window names the table on show, Mia, as the destination.
    form.Search().ToggleSearch();
    TFormSearch* search = form.Search().Form();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->DestinationBox()->currentText(), QStringLiteral("Mia"));
    // Market "11" appears only after the service's market list has arrived.
    ASSERT_TRUE(SpinUntil([&] { return ItemOf(search->MarketTree(), "11") != nullptr; }, 10000));

    // Emitting the signal stands in for a user's click; the group nodes arrive later as the answer
    // to the ILIST request.
    emit search->MarketTree()->itemClicked(ItemOf(search->MarketTree(), "11"), 0);
    ASSERT_TRUE(SpinUntil([&] { return ItemOf(search->MarketTree(), "11")->childCount() > 0; }, 10000));
    QTreeWidgetItem* group = ItemOf(search->MarketTree(), "11")->child(0);
    emit search->MarketTree()->itemClicked(group, 0);
    SearchResultList* list = search->ResultList();
    // The wait ends only when the first result is marked as an instrument, not just as any row.
    ASSERT_TRUE(SpinUntil([&] {
        return list->topLevelItemCount() > 0 &&
               list->topLevelItem(0)->data(0, SearchResultList::kIsInstrumentRole).toBool();
    }, 10000));

    // Two instruments of the group into the table: rows added, saved with it, and streamed.
    list->clearSelection();
    // At most two instruments; a group with one gives take = 1 and one new row.
    const int take = std::min(2, list->topLevelItemCount());
    std::vector<std::string> codes;
    for (int i = 0; i < take; ++i) {
        list->topLevelItem(i)->setSelected(true);
        // Column 1 holds the instrument code, kept to check the streaming set afterwards.
        codes.push_back(list->topLevelItem(i)->text(1).toStdString());
    }
    // Select adds the item as current without clearing the rows already selected.
    list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::Select);
    ASSERT_TRUE(search->AddButton()->isEnabled());
    search->AddButton()->click();
    // Counted right after the click, so rows are added synchronously; streamed values come later.
    EXPECT_EQ(table.Rows().size(), 1 + take);
    const int price = form.TableSide().Catalogue().IndexOf("CO_PREZZO");
    ASSERT_GE(price, 0);
    ASSERT_TRUE(SpinUntil([&] {
        // Row 0 is Mia's own instrument, so the loop starts at 1. Every added row must show a
        // price before the wait ends.
        for (int r = 1; r < table.Rows().size(); ++r)
            if (table.Rows().at(r).Cell(price).empty())
                return false;
        return true;
    }, 15000));
    const auto& active = form.ActiveSet().State().active_set;
    for (const std::string& code : codes)
        EXPECT_NE(std::find(active.begin(), active.end(), code), active.end()) << code;
}

// A tree request the service never answers: after the wait the list shows again and the
// market can be asked again, and then it opens.
TEST(SearchEndToEnd, AnUnansweredTreeRequestCanBeAskedAgain) {
    GuiApp();
    // With this fault velqsim leaves ILIST unanswered; the control port is used later to clear it.
    VelqsimProcess sim({"--control-port", "0", "--fault", "ilist-silent"});
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    ASSERT_TRUE(WriteDemoTable(dir.path(), "Mia", {{"90_VX1IDX", "Velq 40"}}));
    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), "/nonexistent/", o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(SpinUntil([&] { return form.TableSide().Grid() != nullptr; }, 20000));
    form.Search().ToggleSearch();
    TFormSearch* search = form.Search().Form();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return ItemOf(search->MarketTree(), "11") != nullptr; }, 10000));

    emit search->MarketTree()->itemClicked(ItemOf(search->MarketTree(), "11"), 0);
    // Right after the click the tree is waiting, and the waiting bar replaces the result list.
    EXPECT_TRUE(search->Tree().Waiting());
    EXPECT_FALSE(search->ResultList()->isVisible()); // the waiting bar stands in its place
    // The answer timeout is in seconds: three more are added, and the sum is turned into
    // milliseconds for SpinUntil.
    ASSERT_TRUE(SpinUntil([&] { return !search->Tree().Waiting(); },
                          (SearchTree::kAnswerTimeout.count() + 3) * 1000));
    EXPECT_TRUE(search->ResultList()->isVisible());
    // The timed-out request added no children, so the node can be asked again.
    EXPECT_EQ(ItemOf(search->MarketTree(), "11")->childCount(), 0);

    ASSERT_TRUE(sim.Control("fault ilist-silent=0").startsWith("OK"));
    // With the fault cleared, the same node's second click gets its groups.
    emit search->MarketTree()->itemClicked(ItemOf(search->MarketTree(), "11"), 0);
    EXPECT_TRUE(SpinUntil([&] { return ItemOf(search->MarketTree(), "11")->childCount() > 0; }, 10000));
}

} // namespace
} // namespace velq::testing
