// A real chart window (offscreen) filled through the chart-data link with answer lines as
// the service sends them: the data list panel follows the data, and the window's pictures,
// data files, prints (to PDF) and clipboard copies are written and read back.
#include "../e2e/gui_app.h"
#include "base/cp1252.h"
#include "base/ole_date.h"
#include "charts/export/chart_export.h"
#include "charts/history/chart_data_link.h"
#include "charts/ui/chart_output.h"
#include "charts/ui/form_grafico.h"
#include "plugin_fixture.h"
#include "service/dispatcher.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace velq {
namespace {

using testing::GuiApp;

// Runs the Qt event loop in slices of up to 20 ms until done() holds or limit_ms has passed. It
// then asks done() once more, so a condition met in the last slice still counts.
template <typename F> bool SpinUntil(F done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // Gives an empty array when the file cannot be opened, so a missing file fails the content
    // checks.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects entry texts with their '&' accelerator marks and skips separators.
QStringList MenuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

QMenu* TopMenu(QMainWindow& w, const QString& text) {
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == text)
            return a->menu();
    return nullptr;
}

constexpr int kBars = 40;

// The application exists before any of the fixture's objects.
struct WithApp {
    // Built only for the side effect of GuiApp(). As a base it is constructed before every member,
    // so the window and widgets find the application already there.
    WithApp() { GuiApp(); }
};

class ChartOutputTest : public ::testing::Test, private WithApp {
protected:
    // Members start in declaration order, so dispatcher_ and sent_ exist before link_ is built on
    // them, and the form is built from the interface afterwards.
    ChartOutputTest()
        : link_(
              dispatcher_,
              [this](std::string_view line) {
                  // Records every line the link sends and reports success, so tests can read the
                  // request the form made.
                  sent_.emplace_back(line);
                  return true;
              },
              LocalNowOle) {
        // The type manager is created on the folder's path, so the indicators library is added to
        // the folder first.
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), 999);
        TGrafInterface iface;
        iface.Code = "11_TAALN";
        iface.Description = "TAAL & NORD <SpA>";
        iface.Types = types_.get();
        iface.Link = &link_;
        iface.Period = 2;
        iface.Today = LocalNowOle;
        form_ = std::make_unique<TFormGrafico>(iface);
        form_->resize(900, 600);
        form_->show();
        out_ = form_->Output();
        errors_.clear();
        // Errors are collected instead of shown, so tests can compare the exact messages.
        out_->ShowError = [this](const QString& text) { errors_ << text; };
    }

    // One answer of kBars one-minute bars ending two minutes ago.
    void Answer() {
        const long long h = form_->Handle();
        // The first bar starts kBars + 2 minutes back, so the last of the 40 starts two minutes
        // before now.
        const QDateTime first = QDateTime::currentDateTime().addSecs(-60 * (kBars + 2));
        // The first bar carries the handle, the code and the start time with the seconds written
        // as 00.
        std::string data = "GRAF_DS: " + std::to_string(h) + "|11_TAALN|" +
                           first.toString("yyyyMMddhhmm00").toStdString();
        for (int i = 0; i < kBars; ++i) {
            const double p = 1000 + i * 2.5;
            // Every later bar starts with its offset from the first in days: i/1440 is i minutes,
            // e.g. i = 1 gives 0.000694444.
            if (i > 0)
                data += "|" + QString::number(i / 1440.0, 'f', 9).toStdString();
            // With p = 1000 + 2.5i and quantity 1000(i + 1), the last bar (i = 39) has 1097.5 and
            // 40000, the texts checked in the tests.
            data += "|" + std::to_string(p) + "|" + std::to_string(1000 * (i + 1)) + "|" +
                    std::to_string(p - 1) + "|" + std::to_string(p + 3) + "|" +
                    std::to_string(p - 2) + "|" + std::to_string(p);
        }
        // Begin, data and end are multicast in the service's order, and the test waits up to 10 s
        // for the form to count a completion.
        dispatcher_.Multicast("GRAF_DS-BEGIN " + std::to_string(h) + "|11_TAALN|990|VOL|1MIN");
        dispatcher_.Multicast(data);
        dispatcher_.Multicast("GRAF_DS-END " + std::to_string(h) + "|11_TAALN|1MIN|LAST");
        ASSERT_TRUE(SpinUntil([&] { return form_->Completions() > 0; }, 10000));
    }

    // Returns the set of the chart's code in the main history, which Answer() fills.
    const TMyDataSet& Set() { return *form_->Histories().Main().FindSet("11_TAALN"); }

    TDispatcher dispatcher_;
    std::vector<std::string> sent_;
    ChartDataLink link_;
    test::ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;
    std::unique_ptr<TFormGrafico> form_;
    ChartOutput* out_ = nullptr;
    QStringList errors_;
    QTemporaryDir dir_;
};

TEST_F(ChartOutputTest, MenusAndTheDataListPanelFollowTheData) {
    EXPECT_EQ(MenuTexts(TopMenu(*form_, "&Esporta")), QStringList({"&Grafico", "&Dati"}));
    EXPECT_EQ(MenuTexts(TopMenu(*form_, "Stam&pa")), QStringList({"&Grafico", "&Dati"}));
    EXPECT_EQ(MenuTexts(TopMenu(*form_, "&Copia negli appunti")),
              QStringList({"&Grafico", "&Dati", "Grafico in formato &SVG"}));
    EXPECT_TRUE(MenuTexts(TopMenu(*form_, "&Grafico")).contains("&Visualizza/Nascondi dati"));
    ASSERT_FALSE(sent_.empty());
    // The first line sent is the history request for this form's handle and code; rfind at 0
    // checks it as a prefix.
    EXPECT_EQ(sent_[0].rfind("GRAF_DS " + std::to_string(form_->Handle()) + "|11_TAALN|1MIN|", 0),
              0u);

    Answer();
    ASSERT_EQ(Set().Count(), static_cast<std::size_t>(kBars));
    EXPECT_FALSE(out_->Panel()->isVisible());
    TStudio* sec = form_->Manager().FindStudy("SEC1");
    out_->ToggleDataFor(sec);
    EXPECT_TRUE(out_->Panel()->isVisible());
    EXPECT_EQ(out_->Choice()->currentText(), QString("TAAL & NORD <SpA>"));
    EXPECT_EQ(out_->Choice()->count(), 2); // the price and the volume security
    QTableView* view = out_->View();
    // Seven columns of an intraday security, and 40 rows, one per bar.
    ASSERT_EQ(view->model()->rowCount(), kBars);
    ASSERT_EQ(view->model()->columnCount(), 7);
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "Pr. medio");
    EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), QString("Q.t\u00E0"));
    // The subject changed: the last row is selected.
    EXPECT_EQ(view->currentIndex().row(), kBars - 1);
    // Column 6 is the close 1097.5 and column 2 the quantity 40000, written with '.' thousands and
    // ',' decimals.
    EXPECT_EQ(view->model()->index(kBars - 1, 6).data().toString(), "1.097,5");
    EXPECT_EQ(view->model()->index(kBars - 1, 2).data().toString(), "40.000");

    // A live trade opens a new bar: the user watching the end follows it.
    const double price = 1200, quantity = 7, now = LocalNowOle();
    // The trade is stamped now, after the last bar's start two minutes back, so it opens a 41st
    // bar. Rows change through events, hence the spin.
    link_.LiveTrade("11_TAALN", &price, &quantity, &now);
    ASSERT_TRUE(SpinUntil([&] { return view->model()->rowCount() == kBars + 1; }, 5000));
    // The selection was on the last row, 39, so it moves to the new one, 40.
    EXPECT_EQ(view->currentIndex().row(), kBars);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(kBars, QModelIndex()));
    EXPECT_EQ(view->model()->index(kBars, 3).data().toString(), "1.200"); // open

    // A user looking elsewhere is left there.
    view->selectRow(3);
    // Two minutes after the first trade, this one opens a further bar at row 41.
    const double later = now + 2.0 / 1440;
    link_.LiveTrade("11_TAALN", &price, &quantity, &later);
    ASSERT_TRUE(SpinUntil([&] { return view->model()->rowCount() == kBars + 2; }, 5000));
    EXPECT_EQ(view->currentIndex().row(), 3);

    // Another subject through the choice box, then the same command hides the panel.
    out_->Choice()->setCurrentIndex(1);
    EXPECT_EQ(view->model()->columnCount(), 2);
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "Valore");
    EXPECT_EQ(view->currentIndex().row(), kBars + 1);
    out_->ToggleDataFor(form_->Manager().FindStudy("VOL1"));
    EXPECT_FALSE(out_->Panel()->isVisible());
}

TEST_F(ChartOutputTest, DataFilesAndTheClipboard) {
    Answer();
    const QString base = dir_.path() + "/dati";
    ASSERT_TRUE(out_->ExportData(base + ".txt", DataExportFormat::Tabbed));
    const QByteArray tabbed = ReadAll(base + ".txt");
    // The file is one-byte text, so 'à' is the byte 0xE0.
    EXPECT_TRUE(tabbed.startsWith("Data e ora\tPr. medio\tQ.t\xE0\tApert.\tMax\tMin\tChius.\r\n"));
    // One header line plus one line per bar gives 41 line ends.
    EXPECT_EQ(tabbed.count("\r\n"), kBars + 1);
    EXPECT_TRUE(tabbed.contains("\t40000\t")) << tabbed.toStdString(); // no separators

    ASSERT_TRUE(out_->ExportData(base + ".html", DataExportFormat::Html));
    const QByteArray html = ReadAll(base + ".html");
    // The title is the description, escaped, followed by the period.
    EXPECT_TRUE(html.contains("<title>Grafico di TAAL &amp; NORD &lt;SpA&gt; (1 Min.)"))
        << html.left(200).toStdString();

    ASSERT_TRUE(out_->ExportData(base + ".xml", DataExportFormat::Xml));
    pugi::xml_document doc;
    const QByteArray xml = ReadAll(base + ".xml");
    ASSERT_TRUE(doc.load_buffer(xml.constData(), static_cast<std::size_t>(xml.size())));
    int rows = 0;
    for (pugi::xml_node r = doc.child("vlqdata").child("row"); r; r = r.next_sibling("row"))
        ++rows;
    EXPECT_EQ(rows, kBars);
    // The first bar's quantity, 1000, sits under "Qta", the attribute name made from "Q.tà".
    EXPECT_STREQ(doc.child("vlqdata").first_child().attribute("Qta").value(), "1000");

    // The stored format has to reach the file: its text must equal the exporter's for the same
    // set, period and format.
    out_->SetTradeStationFormat("yyyymmdd hhnn");
    ASSERT_TRUE(out_->ExportData(base + "-ts.txt", DataExportFormat::TradeStation));
    EXPECT_EQ(ReadAll(base + "-ts.txt").toStdString(),
              ExportTradeStation(Set(), form_->Histories().Period(), "yyyymmdd hhnn"));
    ASSERT_TRUE(out_->ExportData(base + "-ms.txt", DataExportFormat::MetaStock));
    EXPECT_EQ(ReadAll(base + "-ms.txt").toStdString(),
              ExportMetaStock(Set(), form_->Histories().Period()));
    EXPECT_TRUE(errors_.isEmpty());

    // A file that cannot be created: the message, and nothing written.
    const QString bad = dir_.path() + "/missing/dati.txt";
    EXPECT_FALSE(out_->ExportData(bad, DataExportFormat::Tabbed));
    EXPECT_EQ(errors_, QStringList({"Impossibile creare il file " + bad}));
    EXPECT_FALSE(QFile::exists(bad));

    out_->CopyData();
    const QString copied = QApplication::clipboard()->text();
    // kBars line ends, because the copy has no header line, unlike the file's 41.
    EXPECT_EQ(copied.count("\r\n"), kBars);
    // The clipboard holds the one-byte copy text converted to UTF-8.
    EXPECT_EQ(copied.toStdString(), Cp1252ToUtf8(CopyDataText(out_->List())));
    out_->CopyChart();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    out_->CopyChartSvg();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(QSvgRenderer(mime->data("image/svg+xml")).isValid());
}

TEST_F(ChartOutputTest, PicturesAndPrints) {
    Answer();
    // A fixed canvas size gives the exported pictures their expected size of 800 × 500.
    form_->Canvas()->resize(800, 500);
    for (const char* ext : {"png", "jpg", "bmp"}) {
        SCOPED_TRACE(ext);
        const QString path = dir_.path() + "/grafico." + ext;
        ASSERT_TRUE(out_->ExportImage(path));
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(800, 500));
        // Something is drawn in the plot, not only the background.
        int dark = 0;
        // Samples every third pixel inside the plot area. Gray below 200 counts as dark, and more
        // than 100 dark samples mean something was drawn.
        for (int y = 10; y < 460; y += 3)
            for (int x = 10; x < 720; x += 3)
                dark += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
        EXPECT_GT(dark, 100);
    }
    const QString svg_path = dir_.path() + "/grafico.svg";
    ASSERT_TRUE(out_->ExportImage(svg_path));
    const QByteArray svg = ReadAll(svg_path);
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid()) << svg.left(800).toStdString();
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 800, 500));
    // Drawn as vector shapes, not as one embedded picture.
    EXPECT_EQ(svg.count("<image"), 0);
    EXPECT_GT(svg.count("<path") + svg.count("<polyline") + svg.count("<polygon") +
                  svg.count("<line") + svg.count("<rect"),
              10);
    EXPECT_TRUE(errors_.isEmpty());

    // An unknown extension and a missing folder each fail with one message.
    EXPECT_FALSE(out_->ExportImage(dir_.path() + "/grafico.xyz"));
    EXPECT_FALSE(out_->ExportImage(dir_.path() + "/none/grafico.png"));
    EXPECT_EQ(errors_.size(), 2);

    // The chart print and the data print each go to a PDF file, which must start with the PDF
    // signature and hold more than 2000 bytes.
    for (bool data : {false, true}) {
        SCOPED_TRACE(data);
        const QString pdf = dir_.path() + (data ? "/dati.pdf" : "/grafico.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(data ? out_->PrintData(printer) : out_->PrintChart(printer));
        const QByteArray bytes = ReadAll(pdf);
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        EXPECT_GT(bytes.size(), 2000);
    }
    errors_.clear();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A file in a missing folder makes both prints fail, and each adds the same message.
    printer.setOutputFileName(dir_.path() + "/none/grafico.pdf");
    EXPECT_FALSE(out_->PrintChart(printer));
    EXPECT_FALSE(out_->PrintData(printer));
    EXPECT_EQ(errors_, QStringList({"Impossibile effettuare la stampa richiesta!",
                                    "Impossibile effettuare la stampa richiesta!"}));
}

} // namespace
} // namespace velq
