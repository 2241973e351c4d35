/*
 * Drives a TableController against a fake service port, a fake view, a subset cache and a table
 * store rooted in a temporary folder, and checks what it loads, sends, saves and refuses. Each
 * test writes table files through Save, loads one with CaricaTabella, then inspects the rows, the
 * lines recorded on the port, the status messages and the files left on disk. Service answers go
 * back through FakePort::Deliver, whose result tells whether a pending request claimed the line.
 * The day is fixed through the today callback, so stored update days can be compared exactly.
 */
#include "tables/table_controller.h"
#include "tables/table_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

namespace fs = std::filesystem;
using test::FakePort;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Stands in for the table's visible window: the controller reads the first row and the row count
// from it, and ScrollToRow moves first, so a test can scroll by hand. With count 2, only the first
// two rows count as visible.
class FakeView final : public TableViewPort {
public:
    int FirstVisibleRow() const override { return first; }
    int VisibleRowCount() const override { return count; }
    void ScrollToRow(int row) override { first = row; }
    int first = 0;
    int count = 2;
};

class TableControllerTest : public ::testing::Test {
protected:
    // The store is built in the initializer list from paths under dir_, which works because dir_
    // is declared before store_. The controller holds raw pointers to port_, cache_ and store_;
    // controller_ is declared last, so it is destroyed before any of them.
    TableControllerTest()
        : store_(dir_.path() / "tabelle", dir_.path() / "modelli" / "TabDefault.tbd",
                 dir_.path() / "factory" / "TabDefault.tbd") {
        test::App();
        TableController::Setup setup;
        setup.port = &port_;
        setup.subsets = &cache_;
        setup.store = &store_;
        // The callback reads today_ each time it is called, so a test can change the day the
        // controller sees at any point.
        setup.today = [this] { return today_; };
        controller_ = std::make_unique<TableController>(setup);
        controller_->SetView(&view_);
        // Every status message is kept in order, so tests can check the last one or one by its
        // index.
        QObject::connect(controller_.get(), &TableController::statusMessage,
                         [this](const QString& text) { status_.push_back(text.toStdString()); });
    }

    // Dereferences the store's answer with no check, so it only suits names the store accepts.
    fs::path PathOf(const std::string& name) { return *store_.PathFor(name); }
    void Save(const std::string& name, const TableDocument& doc) {
        ASSERT_TRUE(SaveTableFile(PathOf(name), doc));
    }
    static TableDocument Rows(std::vector<InstrumentEntry> rows) {
        TableDocument doc;
        doc.instruments = std::move(rows);
        return doc;
    }
    // Reads from row 0 for up to 1000 rows, enough for every table built here.
    std::vector<std::string> Codes() { return controller_->Rows().Codes(0, 1000); }

    TempFolder dir_;
    FakePort port_;
    SubsetCache cache_;
    TableStore store_;
    FakeView view_;
    // A day number in the same double form as subset_update; tests compare the two for equality.
    double today_ = 45000;
    std::vector<std::string> status_;
    std::unique_ptr<TableController> controller_;
};

// The code containing a space is dropped on load. Since the view shows two rows, only 1_A and 1_B
// go into the request line. Adding 1_a replaces the description of the existing 1_A row instead of
// adding a row, so codes match whatever their case. Unload must write the pending edits before
// clearing the rows, because reloading then shows 1_D.
TEST_F(TableControllerTest, LoadShowsRowsSnapshotsVisibleOnesAndLeavingSavesEdits) {
    Save("Uno", Rows({{"1_A", "Alfa"}, {"1_B", "Beta"}, {"1_C", "Gamma"}, {"bad code", "x"}}));
    controller_->CaricaTabella("Uno");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"1_A", "1_B", "1_C"})) << "unsafe code dropped";
    EXPECT_EQ(port_.sent, (std::vector<std::string>{"XS+1_A,1_B"}));
    EXPECT_EQ(status_.back(), "Numero titoli in tabella: 3");

    EXPECT_EQ(controller_->AddInstruments({{"1_D", "Delta"}, {"1_a", "Alfa nuova"}}),
              TableController::Edit::Done);
    EXPECT_EQ(controller_->Rows().at(0).description, "Alfa nuova");
    // Another kind of tab is selected: the edits must not be lost.
    controller_->Unload();
    EXPECT_FALSE(controller_->HasTable());
    EXPECT_TRUE(controller_->Rows().empty());
    controller_->CaricaTabella("Uno");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"1_A", "1_B", "1_C", "1_D"}));
}

// Loading a name with no file shows an empty table under that name, not the previous table's rows.
// Leaving it unedited creates no file and leaves the first table's file as it was.
TEST_F(TableControllerTest, MissingFileShowsAnEmptyTableNotThePreviousRows) {
    Save("Uno", Rows({{"1_A", "Alfa"}}));
    controller_->CaricaTabella("Uno");
    controller_->CaricaTabella("Nuova");
    EXPECT_TRUE(controller_->Rows().empty());
    EXPECT_EQ(controller_->TableName(), "Nuova");
    controller_->CaricaTabella("Uno");
    EXPECT_EQ(controller_->Rows().size(), 1) << "the first table's file is intact";
    EXPECT_FALSE(fs::exists(PathOf("Nuova"))) << "an untouched empty table writes nothing";
}

// A file that fails to parse is flagged unreadable, and its parse error is the second status
// message recorded. Unloading leaves its bytes unchanged even after a scroll. Only an edit
// followed by SalvaTabella writes a new table, and the broken text is first kept under the same
// path with .unreadable appended.
TEST_F(TableControllerTest, UnreadableFileIsKeptAndMovedAsideOnlyWhenEdited) {
    const std::string broken = "<VlQ2><instruments><add key=\"1_A\"";
    WriteFile(PathOf("Rotta"), broken);
    controller_->CaricaTabella("Rotta");
    EXPECT_TRUE(controller_->FileUnreadable());
    EXPECT_NE(status_[1].find("non ha un formato valido"), std::string::npos);
    view_.first = 5; // scrolling alone would save an ordinary table
    controller_->Unload();
    EXPECT_EQ(ReadFile(PathOf("Rotta")), broken);

    controller_->CaricaTabella("Rotta");
    controller_->AddInstruments({{"1_Z", "Zeta"}});
    ASSERT_TRUE(controller_->SalvaTabella());
    EXPECT_EQ(ReadFile(PathOf("Rotta").string() + ".unreadable"), broken);
    EXPECT_EQ(LoadTableFile(PathOf("Rotta")).doc.instruments.size(), 1u);
}

// Names with separators, parent references or nothing at all load no table. Edits are still
// accepted and SalvaTabella still returns true, yet no file appears beside the store or inside it.
TEST_F(TableControllerTest, NamesFromOutsideNeverBecomePaths) {
    for (const char* name : {"../escape", "a/b", "", ".."}) {
        SCOPED_TRACE(name);
        controller_->CaricaTabella(name);
        EXPECT_FALSE(controller_->HasTable());
        controller_->AddInstruments({{"1_A", "A"}});
        EXPECT_TRUE(controller_->SalvaTabella());
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "escape.tbx"));
    EXPECT_TRUE(store_.List().empty());
}

// A subset with a leading '=' makes the load send one tagged request. The tag runs from the
// opening brace to the first closing brace and begins with the table name; the request ends with a
// carriage return. Sending it already sets the subset update to today and marks the table
// modified.
TEST_F(TableControllerTest, MarketInsertTakesOnlyItsOwnTaggedAnswers) {
    TableDocument doc;
    doc.subsets = {"=MKT:1"};
    doc.sort_column = 4;
    doc.sort_direction = 1;
    Save("Mercato", doc);
    controller_->CaricaTabella("Mercato");
    ASSERT_EQ(port_.sent.size(), 1u);
    const std::string& request = port_.sent[0];
    ASSERT_TRUE(request.starts_with("{OPN1-Mercato-")) << request;
    const std::string tag = request.substr(0, request.find('}') + 1);
    EXPECT_EQ(request.substr(tag.size()), "IFIND3 MKT:14|");
    EXPECT_EQ(port_.ends[0], TableServicePort::LineEnd::Cr);
    EXPECT_EQ(controller_->SubsetUpdate(), today_);
    EXPECT_TRUE(controller_->Modified());

    // Same prefix and table name as the real tag but a different identifier, so no request claims
    // it.
    const std::string other = "{OPN1-Mercato-00000000-0000-0000-0000-000000000000}";
    EXPECT_FALSE(port_.Deliver(other + "ILIST:a:b:9_X=Intruso"));
    EXPECT_TRUE(port_.Deliver(tag + "ILIST-BEGIN"));
    // Items are split on '|'; the one without '=' adds no row.
    EXPECT_TRUE(port_.Deliver(tag + "ILIST:x:y:1_A=Alfa{7}| 1_B=Beta |nocode|"));
    EXPECT_TRUE(port_.Deliver(tag + "ILIST:x:y:1_C=Gamma"));
    EXPECT_EQ(controller_->Rows().size(), 0) << "rows arrive at the end";
    EXPECT_TRUE(port_.Deliver(tag + "ILIST-END"));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"1_A", "1_B", "1_C"}));
    // Once the end line is taken, the request unsubscribes, so a repeated end line is refused. The
    // pending count is checked after the event loop has been pumped.
    EXPECT_EQ(port_.subscriber_count(), 0);
    EXPECT_FALSE(port_.Deliver(tag + "ILIST-END")) << "a finished request takes nothing";
    test::Pump();
    EXPECT_EQ(controller_->pending_requests(), 0);
}

// An answer that arrives after the user has switched tables is written into the asking table's
// file, not the shown one. Because that table is unsorted, its rows are stored in the reverse of
// the service's order, and the subset_update set at load is saved with them.
TEST_F(TableControllerTest, AnswerForATableNoLongerShownGoesToItsFile) {
    TableDocument doc;
    doc.subsets = {"=M"};
    doc.sort_direction = 0; // not sorted: the service's list arrives reversed
    Save("Mercato", doc);
    Save("Altra", Rows({{"2_X", "Ics"}}));
    controller_->CaricaTabella("Mercato");
    const std::string tag = port_.sent[0].substr(0, port_.sent[0].find('}') + 1);
    controller_->CaricaTabella("Altra");
    EXPECT_TRUE(port_.Deliver(tag + "ILIST:x:y:1_A=Alfa|1_B=Beta"));
    EXPECT_TRUE(port_.Deliver(tag + "ILIST-END"));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"2_X"})) << "the shown table is untouched";
    const TableLoadResult stored = LoadTableFile(PathOf("Mercato"));
    EXPECT_EQ(stored.doc.instruments,
              (std::vector<InstrumentEntry>{{"1_B", "Beta"}, {"1_A", "Alfa"}}));
    EXPECT_EQ(stored.doc.subset_update, today_) << "the load's own changes were saved too";
}

// A subset already in the cache fills the rows at once with no request. The saved sort column is
// sent as a SORT-BEGIN, SORT, SORT-END sequence listing every code, and the direction reads -1
// while the answer is awaited. The answer is matched to the table name ignoring case. It reorders
// the rows to 1_C, 1_A, 1_B and sets the direction to 1, and the new visible rows are requested
// again. Rows that come from baskets refuse removal, moves and additions.
TEST_F(TableControllerTest, CachedBasketTableIsSortedByTheServiceAndManaged) {
    ApplySubsetLine(cache_, "SUBSET:STAR:1_A=Alfa|1_B=Beta|1_C=Gamma");
    TableDocument doc;
    doc.subsets = {"STAR"};
    doc.sort_column = 3;
    doc.sort_direction = 1;
    Save("Paniere", doc);
    controller_->CaricaTabella("Paniere");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"1_A", "1_B", "1_C"}));
    EXPECT_EQ(port_.sent,
              (std::vector<std::string>{"SORT-BEGIN Paniere|3", "SORT Paniere|3|1_A|1_B|1_C",
                                        "SORT-END Paniere|3"}));
    EXPECT_EQ(controller_->SortDirection(), -1);
    // A cell value set before the sort shows that rows are moved rather than rebuilt.
    controller_->Rows().SetCellText("1_C", 0, "live");

    EXPECT_FALSE(port_.Deliver("SORT-BEGIN Other|3")) << "another table's answer";
    EXPECT_TRUE(port_.Deliver("SORT-BEGIN paniere|3"));
    EXPECT_TRUE(port_.Deliver("SORT: Paniere|x|2|0|9|1"));
    EXPECT_TRUE(port_.Deliver("SORT-END Paniere|3"));
    EXPECT_EQ(controller_->SortDirection(), 1) << "same column: the direction flips back";
    EXPECT_EQ(Codes(), (std::vector<std::string>{"1_C", "1_A", "1_B"}));
    EXPECT_EQ(controller_->Rows().at(0).Cell(0), "live") << "rows keep their live values";
    EXPECT_EQ(port_.sent.back(), "XS+1_C,1_A");

    EXPECT_EQ(controller_->RemoveRows({0}), TableController::Edit::Managed);
    EXPECT_EQ(controller_->MoveRows({0}, 2), TableController::Edit::Managed);
    EXPECT_EQ(controller_->AddInstruments({{"1_Z", "Z"}}), TableController::Edit::Managed);
    EXPECT_EQ(controller_->Rows().size(), 3);
}

// For a basket missing from the cache, RichiediAutoInsert sends a tagged SUBSET request. The
// answer fills both the cache and the rows, drops the item without '=', and leaves the table
// modified.
TEST_F(TableControllerTest, BasketRequestFillsCacheAndRows) {
    TableDocument doc;
    doc.subsets = {"FTSE"};
    Save("P", doc);
    controller_->CaricaTabella("P");
    ASSERT_TRUE(controller_->RichiediAutoInsert());
    const std::string request = port_.sent.back();
    ASSERT_TRUE(request.starts_with("{GAIP-P-"));
    const std::string tag = request.substr(0, request.find('}') + 1);
    EXPECT_EQ(request.substr(tag.size()), "SUBSET FTSE");
    EXPECT_TRUE(port_.Deliver(tag + "SUBSET-BEGIN FTSE"));
    EXPECT_TRUE(port_.Deliver(tag + "SUBSET:FTSE:1_A=Alfa|1_B=Beta|junk"));
    EXPECT_TRUE(port_.Deliver(tag + "SUBSET-END FTSE"));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"1_A", "1_B"}));
    EXPECT_NE(cache_.Find("FTSE"), nullptr);
    EXPECT_TRUE(controller_->Modified());
}

// Forget, after the store has removed the file, drops the table's pending request. A late end line
// is therefore refused and the file is not written again.
TEST_F(TableControllerTest, DeletedTableCancelsItsRequests) {
    TableDocument doc;
    doc.subsets = {"=M"};
    Save("Via", doc);
    controller_->CaricaTabella("Via");
    const std::string tag = port_.sent[0].substr(0, port_.sent[0].find('}') + 1);
    ASSERT_TRUE(store_.Remove("Via"));
    controller_->Forget();
    EXPECT_FALSE(port_.Deliver(tag + "ILIST-END"));
    EXPECT_FALSE(fs::exists(PathOf("Via")));
}

// Dropped rows skip codes already in the table in any case, and repeats within the drop itself.
// Only the added code is sent, because the log was cleared just before. A manual move afterwards
// clears the sort column to -1.
TEST_F(TableControllerTest, DroppedRowsAddOnlyNewCodesAndSnapshotThem) {
    Save("D", Rows({{"1_A", "Alfa"}}));
    controller_->CaricaTabella("D");
    port_.sent.clear();
    EXPECT_EQ(controller_->DropRows({{"1_a", "dup"}, {"1_B", "Beta"}, {"1_B", "again"}}),
              TableController::Edit::Done);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"1_A", "1_B"}));
    EXPECT_EQ(port_.sent, (std::vector<std::string>{"XS+1_B"}));
    EXPECT_EQ(controller_->MoveRows({1}, 0), TableController::Edit::Done);
    EXPECT_EQ(controller_->SortColumn(), -1);
}

} // namespace
} // namespace velq
