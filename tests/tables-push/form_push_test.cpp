// The detached table window on its own, offscreen: loading (good, missing and invalid files),
// size and kiosk rules, drops, list and sort requests with their own markers and routing, and
// the save on close.
#include "../tables/test_support.h" // FakePort only (header-only)
#include "base/atomic_file.h"
#include "quotes/quote_sink_list.h"
#include "tables/table_file.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_grid_model.h"
#include "tables/ui/table_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

namespace velq {
namespace {

namespace fs = std::filesystem;
using test::FakePort;

// Creates one static QApplication per process. It uses the offscreen platform unless
// QT_QPA_PLATFORM is already set, and argc and argv are static because QApplication keeps
// references to them. Registering std::string lets QSignalSpy store the string arguments of
// closing, read back at 838 and 854.
QApplication& GuiApp() {
    static int argc = 1;
    static char name[] = "tables_push_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    qRegisterMetaType<std::string>();
    return *app;
}

std::string Read(const fs::path& path) {
    std::string text, error;
    // An unreadable file fails the test here with the read error but still returns, giving
    // whatever text was read.
    EXPECT_TRUE(ReadWholeFile(path, text, &error)) << error;
    return text;
}

void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    // do-while makes at least one pass of event processing even for ms of 0. Each pass runs for at
    // most 5 ms, so the total may go slightly past ms.
    do
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

ColumnCatalogue TestCatalogue() {
    // The catalogue has seven columns, indexes 0 to 6 in this order: 0 code, 1 description, 2
    // price, 3 CO_TENDENZA and so on. id + 3 skips the "CO_" prefix, so "CO_PREZZO" gets the
    // description "PREZZO".
    std::vector<LookupRow> rows;
    for (const char* id :
         {"CO_CODICE", "CO_DESCRIZ", "CO_PREZZO", "CO_TENDENZA", "CO_VAR", "CO_VEN", "CO_ACQ"})
        rows.push_back({{"fld_ident", id},
                        {"ita_desc", id + 3},
                        {"width", "70"},
                        {"align", "R"},
                        {"typical_use", "ALL"}});
    return ColumnCatalogue::FromRows(rows);
}

// Entries(3) gives codes 1_C0, 1_C1 and 1_C2 with descriptions "Titolo 0" to "Titolo 2". Each
// code's suffix equals its row in a loaded table.
std::vector<InstrumentEntry> Entries(int n, const std::string& prefix = "1_C") {
    std::vector<InstrumentEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({prefix + std::to_string(i), "Titolo " + std::to_string(i)});
    return out;
}

// Returns the codes of all rows, from row 0 to the row count, in their order on screen.
std::vector<std::string> CodesOf(TFormPush& form) {
    return form.Controller().Rows().Codes(0, form.Controller().Rows().size());
}

class FormPushTest : public ::testing::Test {
protected:
    // A random suffix gives each fixture its own folder under the system temporary directory. The
    // store takes the tables folder, a default-model path and a third path that is never created.
    FormPushTest()
        : dir_(fs::temp_directory_path() / ("velq-push-" + std::to_string(std::random_device{}()))),
          store_(dir_ / "tabelle", dir_ / "modelli" / "TabDefault.tbd", dir_ / "none.tbd"),
          catalogue_(TestCatalogue()) {
        GuiApp();
    }
    // The forms are destroyed first, while the folder still exists. The folder is then removed
    // with errors collected in ec, so a failed cleanup does not throw or fail the test.
    ~FormPushTest() override {
        forms_.clear();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void WriteTable(const std::string& name, TableDocument doc) {
        // A document without columns gets three layouts of index and width: code 70, description
        // 120 and price 70. The sort tests pass their own columns instead.
        if (!doc.has_columns) {
            doc.has_columns = true;
            doc.columns = {{0, 70}, {1, 120}, {2, 70}};
        }
        ASSERT_TRUE(SaveTableFile(*store_.PathFor(name), doc));
    }
    // The row overload writes a table scrolled to the top and sets only its instruments.
    void WriteTable(const std::string& name, std::vector<InstrumentEntry> rows) {
        TableDocument doc;
        doc.instruments = std::move(rows);
        doc.top_index = 0;
        WriteTable(name, std::move(doc));
    }
    // Each form is shown so that it has a real size and can open its message boxes. screen_width 0
    // gives PushWindowWidth(0), which is 0.
    TFormPush& NewForm(bool kiosk = false, int screen_width = 0) {
        TFormPush::Setup setup;
        setup.port = &port_;
        setup.subsets = &cache_;
        setup.store = &store_;
        setup.catalogue = &catalogue_;
        setup.quotes = &sink_;
        setup.kiosk = kiosk;
        setup.screen_width = screen_width;
        forms_.push_back(std::make_unique<TFormPush>(setup));
        forms_.back()->show();
        return *forms_.back();
    }
    // Keeps only the sent lines with the prefix, in the order they were sent.
    std::vector<std::string> SentStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : port_.sent)
            if (line.starts_with(prefix))
                out.push_back(line);
        return out;
    }

    fs::path dir_;
    FakePort port_;
    SubsetCache cache_;
    TableStore store_;
    ColumnCatalogue catalogue_;
    QuoteSinkList sink_; // the quote feed's consumers
    std::vector<std::unique_ptr<TFormPush>> forms_;
};

TEST(PushWindowSize, HalfOfSmallScreensAThirdOfWideOnes) {
    const struct {
        int screen, width;
    } cases[] = {{800, 400}, {1024, 512}, {1025, 341}, {1920, 640}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(PushWindowWidth(c.screen), c.width);
    }
}

TEST_F(FormPushTest, ShowsItsTableWithItsOwnControllerAndQuoteFeed) {
    WriteTable("Mia", Entries(5));
    TFormPush& form = NewForm(false, 1920);
    // The window adds its own sink when constructed, before any table is loaded.
    EXPECT_EQ(sink_.size(), 1u) << "the window's rows take quote values";
    ASSERT_TRUE(form.CaricaTabella("Mia"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mia"));
    EXPECT_EQ(form.GridModel().rowCount(), 5);
    EXPECT_EQ(form.width(), 640);
    EXPECT_EQ(form.LastStatus(), QStringLiteral("Numero titoli in tabella: 5"));
    // Not sorted by the service: the rows on screen are asked for at once.
    ASSERT_FALSE(port_.sent.empty());
    // The visible rows are requested in one XS+ line with comma-separated codes, starting from the
    // first row.
    EXPECT_TRUE(port_.sent.back().starts_with("XS+1_C0,1_C1")) << port_.sent.back();
    // Quote values reach the window's rows through its own feed.
    form.Controller().Rows().SetCellText("1_C3", 2, "12,50");
    // Three frame periods let the model's deferred refresh pass before data() is read. Reading at
    // once could still return the old cell text.
    Spin(TableGridModel::kFrameMs * 3);
    EXPECT_EQ(form.GridModel().index(3, 2).data().toString(), QStringLiteral("12,50"));

    forms_.clear();
    // Destroying the window removes its sink, so the list goes back to empty.
    EXPECT_EQ(sink_.size(), 0u) << "a closed window is fed no more";
}

TEST_F(FormPushTest, KioskModeHasNoBorderAndNoScrollBars) {
    TFormPush& plain = NewForm(false);
    EXPECT_FALSE(plain.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(plain.Grid().verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    TFormPush& kiosk = NewForm(true);
    EXPECT_TRUE(kiosk.Kiosk());
    EXPECT_TRUE(kiosk.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(kiosk.Grid().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(kiosk.Grid().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(FormPushTest, InvalidFileLeavesTheGridEmptyWithTheErrorAndTheFileKept) {
    // The file is well-formed XML with a Tabella root, yet it is still rejected as invalid, so the
    // check goes beyond parsing.
    const std::string bad = "<?xml version=\"1.0\"?><Tabella><instruments/></Tabella>";
    fs::create_directories(store_.Folder());
    ASSERT_TRUE(WriteFileAtomically(*store_.PathFor("Bad"), bad, nullptr));
    WriteTable("Good", Entries(3));
    TFormPush& form = NewForm();
    ASSERT_TRUE(form.CaricaTabella("Good"));
    // The spy starts after the good load, so the count covers only the failed load of Bad.
    QSignalSpy errors(&form, &TFormPush::errorRaised);
    EXPECT_FALSE(form.CaricaTabella("Bad"));
    EXPECT_EQ(form.LastError(), QStringLiteral("La tabella \"Bad\" non ha un formato valido."));
    ASSERT_EQ(errors.count(), 1);
    // A failed load clears the grid instead of keeping Good's rows.
    EXPECT_EQ(form.GridModel().rowCount(), 0) << "nothing of the previous table survives";
    form.close();
    // Closing after a failed load leaves the bad file byte for byte as it was written.
    EXPECT_EQ(Read(*store_.PathFor("Bad")), bad) << "never overwritten";

    // A missing file is no error: an empty table.
    TFormPush& other = NewForm();
    EXPECT_TRUE(other.CaricaTabella("Nuova"));
    EXPECT_EQ(other.GridModel().rowCount(), 0);
    EXPECT_EQ(other.LastStatus(), QStringLiteral("Numero titoli in tabella: 0"));
}

TEST_F(FormPushTest, RowsFromAnotherGridAddOnlyNewCodesWithOneSnapshotLine) {
    WriteTable("Src", Entries(4));
    WriteTable("Dst", Entries(2));
    TFormPush& source = NewForm();
    TFormPush& target = NewForm();
    ASSERT_TRUE(source.CaricaTabella("Src"));
    ASSERT_TRUE(target.CaricaTabella("Dst"));
    TableGridModel& from = source.GridModel();
    std::unique_ptr<QMimeData> mime(
        from.mimeData({from.index(1, 0), from.index(2, 0), from.index(3, 1)}));
    port_.sent.clear();
    target.GridModel().dropMimeData(mime.get(), Qt::CopyAction, -1, -1, {});
    EXPECT_EQ(CodesOf(target), (std::vector<std::string>{"1_C0", "1_C1", "1_C2", "1_C3"}));
    EXPECT_EQ(port_.sent, (std::vector<std::string>{"XS+1_C2,1_C3"}));
    EXPECT_TRUE(target.Controller().Modified());
    EXPECT_EQ(CodesOf(source).size(), 4u) << "the source keeps its rows";

    // The same rows again: nothing new, nothing sent.
    port_.sent.clear();
    // Dropping the same data again finds only codes already present, so it sends nothing and adds
    // no rows.
    target.GridModel().dropMimeData(mime.get(), Qt::CopyAction, -1, -1, {});
    EXPECT_TRUE(port_.sent.empty());
}

TEST_F(FormPushTest, DropsOnATableWithSubsetsAreRefusedWithTheMessage) {
    TableDocument managed;
    // A table with subsets has its rows managed by the service. The drop adds no row, sends no XS+
    // line and opens the PushWarning box.
    managed.subsets = {"MIB30"};
    WriteTable("Paniere", managed);
    WriteTable("Src", Entries(2, "2_X"));
    TFormPush& source = NewForm();
    TFormPush& target = NewForm();
    ASSERT_TRUE(source.CaricaTabella("Src"));
    ASSERT_TRUE(target.CaricaTabella("Paniere"));
    std::unique_ptr<QMimeData> mime(source.GridModel().mimeData({source.GridModel().index(0, 0)}));
    port_.sent.clear();
    target.GridModel().dropMimeData(mime.get(), Qt::CopyAction, -1, -1, {});
    EXPECT_EQ(target.Controller().Rows().size(), 0);
    EXPECT_TRUE(SentStartingWith("XS+").empty());
    auto* box = target.findChild<QMessageBox*>(QStringLiteral("PushWarning"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Attenzione"));
    EXPECT_TRUE(box->text().startsWith(QStringLiteral(
        "In questa tabella, la lista dei titoli è gestita in automatico dal sistema.")));
}

TEST_F(FormPushTest, MarketListsUseTheDetachedMarkerAndFillTheWindow) {
    TableDocument doc;
    doc.subsets = {"=MTA:AZ"};
    doc.sort_column = 3;
    WriteTable("Mercato", doc);
    TFormPush& form = NewForm();
    QSignalSpy resets(&form, &TFormPush::activeSetResetWanted);
    ASSERT_TRUE(form.CaricaTabella("Mercato"));
    // The detached window sends its market-list request with the OPN2 marker and the table's name,
    // and it sends none with OPN1.
    const auto asks = SentStartingWith("{OPN2-Mercato-");
    ASSERT_EQ(asks.size(), 1u) << (port_.sent.empty() ? "" : port_.sent.back());
    // The tag is everything before IFIND3. Each answer line must start with it to reach this
    // window's pending request.
    const std::string tag = asks[0].substr(0, asks[0].find("IFIND3 "));
    // The request carries the subset without its '=' followed by the sort column 3.
    EXPECT_EQ(asks[0].substr(tag.size()), "IFIND3 MTA:AZ3|");
    EXPECT_TRUE(SentStartingWith("{OPN1-").empty());
    ASSERT_TRUE(port_.Deliver(tag + "ILIST-BEGIN"));
    ASSERT_TRUE(port_.Deliver(tag + "ILIST:1:x:1_A=Alfa|1_B=Beta {9}"));
    ASSERT_TRUE(port_.Deliver(tag + "ILIST-END"));
    // Direction below 1: the service's order reversed.
    EXPECT_EQ(CodesOf(form), (std::vector<std::string>{"1_B", "1_A"}));
    EXPECT_GE(resets.count(), 1) << "a full active-set cycle follows";
    EXPECT_TRUE(form.Controller().Modified());
    // Once ILIST-END has been taken, the request is gone, so Deliver reports that no one took the
    // line.
    EXPECT_FALSE(port_.Deliver(tag + "ILIST-END")) << "the request is over";
}

TEST_F(FormPushTest, SortAnswersGoToTheWindowOfTheirTable) {
    TableDocument doc;
    doc.instruments = Entries(3);
    // Layout index 1 is catalogue column 2, so a click on header section 1 sorts by column 2,
    // which gives "|2" in each SORT-BEGIN line.
    doc.columns = {{0, 70}, {2, 70}};
    doc.has_columns = true;
    doc.sort_column = 0;
    WriteTable("A", doc);
    WriteTable("B", doc);
    TFormPush& a = NewForm();
    TFormPush& b = NewForm();
    ASSERT_TRUE(a.CaricaTabella("A"));
    ASSERT_TRUE(b.CaricaTabella("B"));
    port_.sent.clear();
    // Both clicks go out before any answer. Each request is kept per table, so A's answer is not
    // mistaken for B's newer one.
    a.Grid().horizontalHeader()->sectionClicked(1);
    b.Grid().horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(SentStartingWith("SORT-BEGIN "),
              (std::vector<std::string>{"SORT-BEGIN A|2", "SORT-BEGIN B|2"}));
    // Answers for A pass B's (newer) request by.
    EXPECT_TRUE(port_.Deliver("SORT-BEGIN A|2"));
    // The answer lists row positions 2, 0 and 1, which reorders A to 1_C2, 1_C0, 1_C1. B keeps its
    // loaded order.
    EXPECT_TRUE(port_.Deliver("SORT: A|2|2|0|1"));
    EXPECT_TRUE(port_.Deliver("SORT-END A|2"));
    EXPECT_EQ(CodesOf(a), (std::vector<std::string>{"1_C2", "1_C0", "1_C1"}));
    EXPECT_EQ(CodesOf(b), (std::vector<std::string>{"1_C0", "1_C1", "1_C2"}));
    // A sort line for a table that no window has loaded is not taken by any window.
    EXPECT_FALSE(port_.Deliver("SORT-END Altra|2")) << "no window has that table";
}

TEST_F(FormPushTest, ClosingSavesAScrolledTableAndGivesItsNameBack) {
    WriteTable("Lunga", Entries(200));
    TFormPush& form = NewForm();
    // The small height leaves rows 120 and beyond scrolled into view, so the first visible row is
    // above 0.
    form.resize(400, 200);
    ASSERT_TRUE(form.CaricaTabella("Lunga"));
    form.Grid().ScrollToRow(120);
    Spin(20);
    const int first = form.Grid().FirstVisibleRow();
    ASSERT_GT(first, 0);
    ASSERT_FALSE(form.Controller().Modified()) << "only scrolled";
    QSignalSpy closing(&form, &TFormPush::closing);
    // The close saves even though the table was not modified, because the first visible row is
    // stored as top_index. closing carries the table name as its second argument.
    form.close();
    ASSERT_EQ(closing.count(), 1);
    EXPECT_EQ(closing[0][1].value<std::string>(), "Lunga");
    const TableLoadResult saved = LoadTableFile(*store_.PathFor("Lunga"));
    ASSERT_EQ(saved.status, TableLoadStatus::Loaded);
    EXPECT_EQ(saved.doc.top_index, first);
    EXPECT_EQ(saved.doc.instruments.size(), 200u);
}

TEST_F(FormPushTest, ADeletedTableClosesWithoutSavingOrGivingBack) {
    WriteTable("Via", Entries(3));
    TFormPush& form = NewForm();
    ASSERT_TRUE(form.CaricaTabella("Via"));
    form.Controller().SetModified();
    ASSERT_TRUE(store_.Remove("Via"));
    QSignalSpy closing(&form, &TFormPush::closing);
    // CloseDeleted skips the save even though the table is modified, and it emits closing with an
    // empty name, so no tab is given back.
    form.CloseDeleted();
    ASSERT_EQ(closing.count(), 1);
    EXPECT_EQ(closing[0][1].value<std::string>(), "");
    EXPECT_FALSE(fs::exists(*store_.PathFor("Via"))) << "not written back";
}

TEST_F(FormPushTest, DeleteKeyAsksThenRemovesTheSelectedRows) {
    WriteTable("Mia", Entries(4));
    TFormPush& form = NewForm();
    ASSERT_TRUE(form.CaricaTabella("Mia"));
    form.Grid().selectRow(1);
    // The key event is sent straight to the grid, which asks for confirmation before removing any
    // row.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&form.Grid(), &del);
    QMessageBox* box = nullptr;
    // The loop picks the box by its text, so any other message box under the form is ignored. The
    // question names the row's description, "Titolo 1", not its code.
    for (QMessageBox* b : form.findChildren<QMessageBox*>())
        if (b->text().startsWith(QStringLiteral("Eliminare dalla tabella")))
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Eliminare dalla tabella il titolo Titolo 1?"));
    box->button(QMessageBox::Yes)->click();
    // A short spin lets the removal that follows Yes be processed before the rows are read.
    Spin(10);
    EXPECT_EQ(CodesOf(form), (std::vector<std::string>{"1_C0", "1_C2", "1_C3"}));
    EXPECT_TRUE(form.Controller().Modified());
}

} // namespace
} // namespace velq
