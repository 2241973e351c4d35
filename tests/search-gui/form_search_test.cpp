// The search window over a scripted service: the tree follows the answers, instruments go to
// the chosen table, a chart gets one instrument, and drags carry grid rows.
#include "../e2e/gui_app.h"
#include "search/ui/form_search.h"
#include "search/ui/search_result_list.h"
#include "tables/ui/table_grid_model.h"

#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace velq {
namespace {

// Builds a TFormSearch whose callbacks record into `sent` and `added` instead of reaching a
// service or a table. Three destinations are offered and the current table is "Titoli di Stato",
// which the destination box is later expected to pick.
struct Harness {
    std::vector<std::string> sent;
    std::vector<std::pair<std::string, std::vector<SearchEntry>>> added;
    std::unique_ptr<TFormSearch> form;

    Harness() {
        // Called before any widget exists, since Qt widgets need an application object.
        testing::GuiApp();
        TFormSearch::Setup s;
        s.send_request = [this](const std::string& line) { sent.push_back(line); };
        s.add_to_table = [this](const std::string& d, std::vector<SearchEntry> e) {
            added.emplace_back(d, std::move(e));
        };
        s.destinations = [] { return std::vector<std::string>{"Mia", "Titoli di Stato", "Altra"}; };
        s.current_table = [] { return std::string("Titoli di Stato"); };
        form = std::make_unique<TFormSearch>(std::move(s), nullptr);
        // Markets arrive as "code=name"; the tree later shows "Azioni A" first, so roots are
        // ordered by name, not by input order.
        form->CaricaMercati({"MK=Mercato K", "AA=Azioni A"});
    }

    // Searches items at every depth (wildcard plus MatchRecursive) and matches the code in
    // kNodeCodeRole, since captions such as "G2 --> Beta" differ from codes. Returns nullptr when
    // no item has the code.
    QTreeWidgetItem* Item(const char* code) {
        const auto found = form->MarketTree()->findItems(QStringLiteral("*"),
                                                         Qt::MatchWildcard | Qt::MatchRecursive);
        for (QTreeWidgetItem* item : found)
            if (item->data(0, TFormSearch::kNodeCodeRole).toString() == QLatin1String(code))
                return item;
        return nullptr;
    }
    void Click(const char* code) {
        QTreeWidgetItem* item = Item(code);
        ASSERT_NE(item, nullptr) << code;
        // Emitting itemClicked runs the form's slot at once, as a mouse click would, with no event
        // loop. The ASSERT above only returns from Click, not from the test.
        emit form->MarketTree()->itemClicked(item, 0);
    }
    void Feed(std::initializer_list<const char*> lines) {
        for (const char* line : lines)
            EXPECT_TRUE(form->HandleLine(line)) << line;
    }
    // Order matters: the market click sends "ILIST MK", the group answer creates the G1 and G2
    // nodes, and only then can "MK|G1|Alpha" be found and clicked. The "11AD-LINE=x" pair is
    // expected to be dropped, since the list ends with two rows.
    void OpenGroupWithTwoInstruments() {
        Click("MK");
        Feed({"IGROUP-BEGIN MK", "IGROUP:MK|G1|Alpha|G2|Beta", "IGROUP-END MK"});
        Click("MK|G1|Alpha");
        Feed({"ILIST-BEGIN MK|G1|Alpha", "ILIST:MK|G1|Alpha:A1=Alpha One|11AD-LINE=x|A2=Alpha Two",
              "ILIST-END MK|G1|Alpha"});
    }
};

TEST(FormSearch, TreeFollowsTheAnswersAndInstrumentsGoToTheChosenTable) {
    Harness h;
    EXPECT_EQ(h.form->windowTitle(), QStringLiteral("Ricerca titoli"));
    EXPECT_EQ(h.form->size(), QSize(TFormSearch::kDefaultWidth, TFormSearch::kDefaultHeight));
    EXPECT_EQ(h.form->MarketTree()->topLevelItem(0)->text(0), QStringLiteral("Azioni A"));

    h.OpenGroupWithTwoInstruments();
    // One request per click, each carrying the clicked node's code.
    EXPECT_EQ(h.sent, (std::vector<std::string>{"ILIST MK", "ILIST MK|G1|Alpha"}));
    ASSERT_EQ(h.Item("MK")->childCount(), 2);
    EXPECT_EQ(h.Item("MK")->child(1)->text(0), QStringLiteral("G2 --> Beta"));

    SearchResultList* list = h.form->ResultList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Alpha One"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("A2"));
    EXPECT_EQ(h.form->StatusText(), QStringLiteral(" Oggetti in elenco: 2"));

    // Opened again: shown without asking the service.
    h.Click("MK|G1|Alpha");
    EXPECT_EQ(h.sent.size(), 2u);

    h.form->MostraRicerca("");
    EXPECT_EQ(h.form->DestinationBox()->currentText(), QStringLiteral("Titoli di Stato"));
    h.form->AggiornaDestinazioni("altra"); // found without case
    EXPECT_EQ(h.form->DestinationBox()->currentText(), QStringLiteral("Altra"));
    list->selectAll();
    // Adding the current item with Select keeps the selectAll selection, and the status switches
    // from the row count to the selected count.
    list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::Select);
    EXPECT_TRUE(h.form->AddButton()->isEnabled());
    EXPECT_EQ(h.form->StatusText(), QStringLiteral(" Oggetti selezionati: 2"));
    h.form->AddButton()->click();
    ASSERT_EQ(h.added.size(), 1u);
    // Instruments go to the box's current text, "Altra", not to current_table.
    EXPECT_EQ(h.added[0].first, "Altra");
    ASSERT_EQ(h.added[0].second.size(), 2u);
    EXPECT_EQ(h.added[0].second[0].code, "A1");
    EXPECT_EQ(h.added[0].second[1].description, "Alpha Two");

    // Closing hides the window; it is never freed while the program runs.
    h.form->close();
    EXPECT_FALSE(h.form->isVisible());
}

TEST(FormSearch, AChartGetsOneInstrumentByCallback) {
    Harness h;
    h.OpenGroupWithTwoInstruments();
    std::vector<std::string> chosen;
    // Chart mode shows the form, hides the destination box, and hands back one instrument through
    // the callback instead of adding to a table.
    h.form->ChooseForChart([&](const std::string& code, const std::string& description) {
        chosen = {code, description};
    });
    EXPECT_TRUE(h.form->isVisible());
    EXPECT_FALSE(h.form->DestinationBox()->isVisible());
    EXPECT_EQ(h.form->AddButton()->text(), QStringLiteral("Aggiungi"));
    h.form->ResultList()->setCurrentItem(h.form->ResultList()->topLevelItem(1));
    // The current item, row 1, is what the chart gets; the window then closes and no table
    // receives anything.
    h.form->AggiungiSelezionati();
    EXPECT_EQ(chosen, (std::vector<std::string>{"A2", "Alpha Two"}));
    EXPECT_FALSE(h.form->isVisible());
    EXPECT_TRUE(h.added.empty());

    // Closed without a choice: the chart gets nothing, and the next use is for tables again.
    chosen.clear();
    h.form->ChooseForChart([&](const std::string& c, const std::string&) { chosen = {c}; });
    h.form->close();
    EXPECT_TRUE(chosen.empty());
    // Closing without a choice leaves the callback unused and puts the caller back to Tables.
    EXPECT_EQ(h.form->Caller(), SearchCaller::Tables);
}

// The drag payload carries the instruments; group rows stay behind.
class ListProbe : public SearchResultList {
public:
    using SearchResultList::SearchResultList;
    using SearchResultList::mimeData;
};

TEST(FormSearch, DraggedRowsCarryTheirInstruments) {
    testing::GuiApp();
    // ListProbe only makes the protected mimeData callable.
    ListProbe list(nullptr);
    auto* group = new QTreeWidgetItem(&list, {QStringLiteral("G1 --> Alpha"), QString()});
    auto* row = new QTreeWidgetItem(&list, {QStringLiteral("Alpha\tOne"), QStringLiteral("A1")});
    row->setData(0, SearchResultList::kIsInstrumentRole, true);
    // The returned QMimeData belongs to the caller, so unique_ptr frees it.
    std::unique_ptr<QMimeData> mime(list.mimeData({group, row}));
    ASSERT_TRUE(mime->hasFormat(QString::fromLatin1(TableGridModel::kInstrumentsMime)));
    // The group row has no kIsInstrumentRole and is left out. The tab in "Alpha\tOne" becomes a
    // space, so only the tab between code and description separates fields.
    EXPECT_EQ(mime->data(QString::fromLatin1(TableGridModel::kInstrumentsMime)),
              QByteArray("A1\tAlpha One\n"));
}

} // namespace
} // namespace velq
