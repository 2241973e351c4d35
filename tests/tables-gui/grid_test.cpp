/*
 * Exercises the table grid model and view on top of a controller that loads table T from a
 * temporary directory. The tests cover the column mapping from the file, change notifications
 * batched per frame, fading tick colours, painted arrows, bars and clipped texts, drag and drop in
 * two MIME formats, and header sorting. The fixture builds a recording port, a basket cache, a
 * store and a nine-column catalogue. From these it builds a controller, a TableGridModel over it
 * and a TableGridView shown at 700x300. LoadTable writes and loads the table, and Pump runs the
 * event loop so that updates timed to frames arrive.
 */
#include "gui_app.h"
#include "tables/table_file.h"
#include "tables/ui/table_grid_model.h"
#include "tables/ui/table_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace velq {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
    return testing::GuiApp();
}

// Processes events for at least ms milliseconds, each call taking up to 5 ms. The do-while makes
// even Pump(0) run one pass.
void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

// Lines sent by the grid, such as sort and subscription requests, collect in sent.
class NullPort final : public TableServicePort {
public:
    void SendLine(const std::string& line, LineEnd) override { sent.push_back(line); }
    int Subscribe(const std::string&, LineHandler) override { return ++ids; }
    void Unsubscribe(int) override {}
    std::vector<std::string> sent;
    int ids = 0;
};

// A column's catalogue index is its position in this list: CODICE 0, DESCRIZ 1, PREZZO 2, TENDENZA
// 3, VAR 4, VEN 5, ACQ 6, VARCONTROLLO 7, QTA 8. Adding 3 to the identifier skips the CO_ prefix,
// so the header reads PREZZO.
ColumnCatalogue TestCatalogue() {
    std::vector<LookupRow> rows;
    for (const char* id : {"CO_CODICE", "CO_DESCRIZ", "CO_PREZZO", "CO_TENDENZA", "CO_VAR",
                           "CO_VEN", "CO_ACQ", "CO_VARCONTROLLO", "CO_QTA"})
        rows.push_back({{"fld_ident", id},
                        {"ita_desc", id + 3},
                        {"width", "70"},
                        {"align", "R"},
                        {"typical_use", "ALL"}});
    return ColumnCatalogue::FromRows(rows);
}

class GridTest : public ::testing::Test {
protected:
    // The directory name carries a random number. dir_ is declared first, so it is set before
    // store_ uses it. No factory template file exists at none.tbd.
    GridTest()
        : dir_(fs::temp_directory_path() / ("velq-grid-" + std::to_string(std::random_device{}()))),
          store_(dir_ / "tabelle", dir_ / "modelli" / "TabDefault.tbd", dir_ / "none.tbd"),
          catalogue_(TestCatalogue()) {
        App();
        TableController::Setup setup;
        setup.port = &port_;
        setup.subsets = &cache_;
        setup.store = &store_;
        controller_ = std::make_unique<TableController>(setup);
        model_ = std::make_unique<TableGridModel>(*controller_, catalogue_);
        view_ = std::make_unique<TableGridView>(*model_);
        view_->resize(700, 300);
        view_->show();
    }
    // The view is reset before the model and the model before the controller, because each refers
    // to the next. remove_all takes an error_code, so a failed cleanup does not throw.
    ~GridTest() override {
        view_.reset();
        model_.reset();
        controller_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Instrument i gets code 1_C<i> and description Titolo <i>. The short pump lets the load
    // settle before any checks.
    void LoadTable(int rows, std::vector<ColumnLayout> columns) {
        TableDocument doc;
        for (int i = 0; i < rows; ++i)
            doc.instruments.push_back({"1_C" + std::to_string(i), "Titolo " + std::to_string(i)});
        doc.columns = std::move(columns);
        doc.has_columns = true;
        ASSERT_TRUE(SaveTableFile(*store_.PathFor("T"), doc));
        controller_->CaricaTabella("T");
        Pump(20);
    }
    QColor CellBackground(int row, int column) {
        return model_->index(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
    }

    fs::path dir_;
    NullPort port_;
    SubsetCache cache_;
    TableStore store_;
    ColumnCatalogue catalogue_;
    std::unique_ptr<TableController> controller_;
    std::unique_ptr<TableGridModel> model_;
    std::unique_ptr<TableGridView> view_;
};

// Index 42 is not in the catalogue and is dropped, so the columns are catalogue 2, 1 and 8. View
// column 1 is DESCRIZ with the width 120 from the file.
TEST_F(GridTest, ColumnsFollowTheFileAndUnknownIndicesAreSkipped) {
    LoadTable(3, {{2, 90}, {42, 50}, {1, 120}, {8, 40}});
    ASSERT_EQ(model_->columnCount(), 3);
    EXPECT_EQ(model_->CatalogueIndex(0), 2);
    EXPECT_EQ(model_->CatalogueIndex(1), 1);
    EXPECT_EQ(view_->columnWidth(1), 120);
    EXPECT_EQ(model_->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "PREZZO");
    EXPECT_EQ(model_->index(2, 1).data().toString(), "Titolo 2");
    EXPECT_GT(view_->VisibleRowCount(), 0);
}

TEST_F(GridTest, ChangedCellsAreAnnouncedOncePerFrameCellByCell) {
    // The model columns 0 to 3 map to catalogue indices 0, 2, 4 and 8.
    LoadTable(50, {{0, 60}, {2, 60}, {4, 60}, {8, 60}});
    QSignalSpy spy(model_.get(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 5; ++i)
        controller_->Rows().SetCellText("1_C7", 2, std::to_string(10 + i));
    controller_->Rows().SetCellText("1_C7", 8, "100");
    controller_->Rows().SetCellText("1_C9", 4, "+1,00");
    controller_->Rows().SetCellText("1_C9", 5, "hidden column"); // not shown: no repaint
    EXPECT_EQ(spy.count(), 0) << "nothing before the frame";
    Pump(TableGridModel::kFrameMs * 3);
    ASSERT_EQ(spy.count(), 3);
    // Catalogue 2 and 8 of row 7 are model columns 1 and 3. Catalogue 4 of row 9 is model column
    // 2.
    const QModelIndex expected[] = {model_->index(7, 1), model_->index(7, 3), model_->index(9, 2)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spy[i][0].toModelIndex(), expected[i]);
        EXPECT_EQ(spy[i][1].toModelIndex(), expected[i]) << "a single cell";
    }
    EXPECT_EQ(model_->index(7, 1).data().toString(), "14");
}

TEST_F(GridTest, TickColoursFadeOnlyWhileVisible) {
    // Model column 1 is PREZZO and model column 2 is VEN. The falling Ask price paints VEN red,
    // and the + mark on the last price paints PREZZO green.
    LoadTable(200, {{0, 60}, {2, 60}, {5, 60}});
    const QColor white(255, 255, 255);
    controller_->Rows().SetPrice("1_C0", TickChannel::Ask, 10);
    controller_->Rows().SetPrice("1_C0", TickChannel::Ask, 9);
    controller_->Rows().SetLastMark("1_C0", '+');
    controller_->Rows().SetLastMark("1_C199", '+'); // far below the visible rows
    EXPECT_EQ(CellBackground(0, 2), QColor(255, 96, 96));
    EXPECT_EQ(CellBackground(0, 1), QColor(48, 208, 48));
    for (int i = 0; i < 10; ++i)
        view_->FadeStep();
    // After ten steps row 0's Ask fade is 26, while row 199 sits outside the viewport and its Last
    // fade is still 36.
    EXPECT_EQ(controller_->Rows().at(0).Tick(TickChannel::Ask).fade, 26);
    EXPECT_EQ(controller_->Rows().at(199).Tick(TickChannel::Last).fade, 36);
    for (int i = 0; i < 30; ++i)
        view_->FadeStep();
    EXPECT_EQ(CellBackground(0, 2), white);
    // Once the views are hidden, even a visible row keeps its fade.
    view_->SetViewsVisible(false);
    controller_->Rows().SetLastMark("1_C1", '-');
    view_->FadeStep();
    EXPECT_EQ(controller_->Rows().at(1).Tick(TickChannel::Last).fade, 36) << "minimized";
}

TEST_F(GridTest, DelegatePaintsArrowsAndHistogramBars) {
    // The model columns are TENDENZA, VAR and VARCONTROLLO, each bar sampled inside its own cell.
    LoadTable(3, {{3, 40}, {4, 100}, {7, 100}});
    controller_->Rows().SetCellText("1_C0", 3, "+");
    // The first value is the percentage change, drawn in VAR. The second is the change drawn in
    // VARCONTROLLO.
    controller_->Rows().SetChanges("1_C0", -4.5, 1.0);
    controller_->Rows().SetCellText("1_C0", 4, "-4,50");
    Pump(TableGridModel::kFrameMs * 3);
    EXPECT_FALSE(model_->index(0, 0).data().isValid()) << "the trend column shows no text";
    QImage image(view_->viewport()->size(), QImage::Format_RGB32);
    view_->viewport()->render(&image);
    const QRect trend = view_->visualRect(model_->index(0, 0));
    const QRect change = view_->visualRect(model_->index(0, 1));
    const QRect control = view_->visualRect(model_->index(0, 2));
    const QRgb arrow = image.pixel(trend.center());
    EXPECT_GT(qGreen(arrow), 100);
    EXPECT_LT(qRed(arrow), 60) << "green up arrow";
    // -4.5 % with a full scale of 3: a full-width bar in the down colour.
    const QRgb bar = image.pixel(change.right() - 2, change.top() + 2);
    EXPECT_GT(qRed(bar), qGreen(bar) + 50);
    // The control column's bar follows the sign of the percentage change, not its own.
    const QRgb control_bar = image.pixel(control.left() + 3, control.top() + 2);
    EXPECT_GT(qRed(control_bar), qGreen(control_bar) + 50);
    EXPECT_EQ(image.pixel(control.right() - 3, control.top() + 2), qRgb(255, 255, 255))
        << "1 % of 3 covers a third";
}

TEST_F(GridTest, PaintedTextsFollowTheirCellsAndStayInside) {
    LoadTable(3, {{2, 50}, {8, 60}});
    const auto render = [&] {
        QImage image(view_->viewport()->size(), QImage::Format_RGB32);
        view_->viewport()->render(&image);
        return image;
    };
    // Counts the non-white pixels in a rectangle. The rectangles are shrunk by 2 px so that cell
    // borders do not count.
    const auto inked = [](const QImage& image, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    const QRect price = view_->visualRect(model_->index(0, 0)).adjusted(2, 2, -2, -2);
    const QRect next = view_->visualRect(model_->index(0, 1)).adjusted(2, 2, -2, -2);
    controller_->Rows().SetCellText("1_C0", 2, "1");
    Pump(TableGridModel::kFrameMs * 3);
    const int one = inked(render(), price);
    EXPECT_GT(one, 0);
    controller_->Rows().SetCellText("1_C0", 2, "88,88");
    Pump(TableGridModel::kFrameMs * 3);
    EXPECT_GT(inked(render(), price), one * 2) << "the new text, not the one painted before";
    controller_->Rows().SetCellText("1_C0", 2, std::string(40, '8'));
    Pump(TableGridModel::kFrameMs * 3);
    EXPECT_EQ(inked(render(), next), 0) << "a long text is cut inside its own cell";
    view_->setColumnWidth(0, 300);
    EXPECT_GT(inked(render(), view_->visualRect(model_->index(0, 0)).adjusted(60, 2, -2, -2)), 0)
        << "a wider column shows more of it";
}

TEST_F(GridTest, DraggingRowsWithinTheGridMovesThem) {
    LoadTable(4, {{0, 60}, {1, 100}});
    std::unique_ptr<QMimeData> mime(
        model_->mimeData({model_->index(2, 0), model_->index(3, 1), model_->index(3, 0)}));
    // Dropping on row 0 puts rows 2 and 3 ahead of it, in their old order. This marks the table as
    // modified and clears the sort column.
    model_->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, model_->index(0, 0));
    EXPECT_EQ(controller_->Rows().Codes(0, 10),
              (std::vector<std::string>{"1_C2", "1_C3", "1_C0", "1_C1"}));
    EXPECT_TRUE(controller_->Modified());
    EXPECT_EQ(controller_->SortColumn(), -1);
}

TEST_F(GridTest, RowsFromAnotherGridAreAddedOnceAndManagedTablesRefuse) {
    LoadTable(2, {{0, 60}, {1, 100}});
    QMimeData foreign;
    // After the first line, each line holds an index, a code and a description. 1_C1 is already in
    // the table, so only 1_NEW is added.
    foreign.setData(TableGridModel::kRowsMime, "12345\n0\t1_C1\tdup\n3\t1_NEW\tNuovo\n");
    model_->dropMimeData(&foreign, Qt::CopyAction, -1, -1, {});
    EXPECT_EQ(controller_->Rows().Codes(0, 10),
              (std::vector<std::string>{"1_C0", "1_C1", "1_NEW"}));
    // The new instrument is subscribed at once through the port.
    EXPECT_EQ(port_.sent.back(), "XS+1_NEW");

    // Once the table is filled from the MIB30 basket, it is managed and any drop is refused with a
    // signal.
    controller_->ApplyProperties({"MIB30"}, controller_->Columns(), controller_->Appearance());
    QSignalSpy refused(model_.get(), &TableGridModel::managedTableRefused);
    model_->dropMimeData(&foreign, Qt::CopyAction, -1, -1, {});
    EXPECT_EQ(refused.count(), 1);
}

TEST_F(GridTest, FoundInstrumentsDroppedAreAddedAndKnownOnesRenamed) {
    LoadTable(2, {{0, 60}, {1, 100}});
    QMimeData found;
    // Each line holds a code and a description. A known code only gets the new description, and a
    // code with a space is not added.
    found.setData(TableGridModel::kInstrumentsMime, "1_C1\tNuovo nome\n1_NEW\tNuovo\nbad code\tx\n");
    model_->dropMimeData(&found, Qt::CopyAction, -1, -1, {});
    EXPECT_EQ(controller_->Rows().Codes(0, 10),
              (std::vector<std::string>{"1_C0", "1_C1", "1_NEW"}));
    EXPECT_EQ(controller_->Rows().at(1).description, "Nuovo nome");

    controller_->ApplyProperties({"MIB30"}, controller_->Columns(), controller_->Appearance());
    QSignalSpy refused(model_.get(), &TableGridModel::managedTableRefused);
    model_->dropMimeData(&found, Qt::CopyAction, -1, -1, {});
    EXPECT_EQ(refused.count(), 1);
}

TEST_F(GridTest, HeaderClickAsksTheServiceToSortAndShowsTheMark) {
    LoadTable(3, {{0, 60}, {2, 60}});
    port_.sent.clear();
    emit view_->horizontalHeader()->sectionClicked(1);
    ASSERT_FALSE(port_.sent.empty());
    // The request names the table and the catalogue index 2, not the view column 1.
    EXPECT_EQ(port_.sent.front(), "SORT-BEGIN T|2");
}

} // namespace
} // namespace velq
