// The portfolio window offscreen: each page printed to a PDF, the list printed as escaped text,
// the chart with both series in both modes, the dialogs' refusals, the buttons while a command
// is in flight. The grouped bar layout on its own: bars, labels, legend, depth.
#include "../e2e/gui_app.h"
#include "charts/model/grouped_bar_layout.h"
#include "portfolio/ui/portfolio_dialogs.h"
#include "portfolio/ui/portfolio_window.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace velq {
namespace {

struct Fixture {
    Fixture() {
        testing::GuiApp();
        PortfolioRequests::Setup s;
        s.send = [this](const std::string& line) {
            sent.push_back(line);
            return true;
        };
        s.domain = [] { return std::string("VLQ"); };
        requests = std::make_unique<PortfolioRequests>(s);
        for (const char* l :
             {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:ROSSI|0.5|", "PORTF-ACCTS-END", "PORTF-MOVS-BEGIN",
              "PORTF-MOVS:0000000001|20240102|E||10000|||ROSSI|0|",
              "PORTF-MOVS:0000000002|20240103|A|11_ALTA|10|100|Alta <b>&amp; Figli</b>|ROSSI|0|",
              "PORTF-MOVS:0000000003|20240104|A|11_BETA|5|200|Beta|ROSSI|0|", "PORTF-MOVS-END"})
            requests->HandleLine(l);
        PortfolioWindow::Setup w;
        w.requests = requests.get();
        w.view = &view;
        w.style = {',', '.'};
        window = std::make_unique<PortfolioWindow>(std::move(w), nullptr);
        window->resize(900, 500);
    }
    std::vector<std::string> sent;
    std::unique_ptr<PortfolioRequests> requests;
    PortfolioAccountView view;
    std::unique_ptr<PortfolioWindow> window;
};

int CountColour(const QImage& image, QRgb want) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == want ? 1 : 0;
    return n;
}

TEST(PortfolioWindowGui, EveryPagePrintsToAPdf) {
    Fixture f;
    QTemporaryDir dir;
    for (int page : {PortfolioWindow::kMovimenti, PortfolioWindow::kComposizione,
                     PortfolioWindow::kDiagramma}) {
        SCOPED_TRACE(page);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = dir.filePath(QStringLiteral("page%1.pdf").arg(page));
        printer.setOutputFileName(file);
        ASSERT_TRUE(f.window->PrintPage(page, printer));
        EXPECT_GT(QFileInfo(file).size(), 1000);
    }
    // The service's description is printed as text, never read as markup.
    const auto doc = f.window->ListDocument(PortfolioWindow::kMovimenti);
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("Alta <b>&amp; Figli</b>")));
    EXPECT_TRUE(
        doc->toPlainText().contains(QStringLiteral("Stampa dei movimenti del portafoglio")));
    // The preview shows without a nested loop and closes.
    f.window->Anteprima();
    auto* preview = qobject_cast<QPrintPreviewDialog*>(f.window->OpenDialog());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    preview->reject();
    EXPECT_TRUE(f.window->ListDocument(PortfolioWindow::kComposizione)
                    ->toPlainText()
                    .contains(QStringLiteral("Stampa della composizione del portafoglio")));
}

TEST(PortfolioWindowGui, ChartShowsBothSeriesInBothModes) {
    Fixture f;
    for (bool by_type : {false, true}) {
        SCOPED_TRACE(by_type);
        f.window->TypeMode()->setChecked(by_type);
        const GroupedBarInput& in = f.window->Chart()->Input();
        ASSERT_EQ(in.series.size(), 2u);
        EXPECT_EQ(in.series[0].name, "Controvalore attuale");
        EXPECT_EQ(in.series[1].name, "Controvalore storico");
        EXPECT_EQ(in.categories.size(), by_type ? 1u : 2u); // no market type yet: "Altro"
        EXPECT_EQ(in.title_lines.at(0), "Diagramma di rendimento del portafoglio");
        EXPECT_NE(in.title_lines.at(1).find("(conto: ROSSI)"), std::string::npos);
        QImage image(800, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        f.window->Chart()->PaintOn(painter, image.rect());
        painter.end();
        // No quote yet: the current value is 0, so only the historical bars show, in blue...
        EXPECT_GT(CountColour(image, QColor(0x20, 0x40, 0xD0).rgb()), 100);
    }
    // ...and the red ones as the snapshot brings the prices, without "Aggiorna"; once every
    // holding has one the chart stays as drawn until "Aggiorna".
    // (Still by market type: both holdings are "Altro", one pair of bars.)
    const auto price = [&](const char* code, double last) {
        std::vector<QuoteUpdate> ups(1);
        ups[0].field = QuoteField::Last;
        ups[0].number = last;
        QuoteRecord r;
        r.code = code;
        r.updates = ups;
        f.view.OnRecord(r);
        f.view.OnLineEnd();
    };
    const auto current = [&] { return f.window->Chart()->Input().series.at(0).values; };
    price("11_ALTA", 12);
    EXPECT_EQ(current(), (std::vector<double>{1200}));
    price("11_BETA", 6);
    EXPECT_EQ(current(), (std::vector<double>{2400}));
    price("11_ALTA", 13);
    EXPECT_EQ(current(), (std::vector<double>{2400}));
    f.window->RefreshChart()->click();
    EXPECT_EQ(current(), (std::vector<double>{2500}));
    QImage image(800, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    f.window->Chart()->PaintOn(painter, image.rect());
    painter.end();
    EXPECT_GT(CountColour(image, QColor(0xE0, 0x20, 0x20).rgb()), 100);
    EXPECT_TRUE(f.window->StatusPanel(3)->text().startsWith(QStringLiteral("Plus/Minus")));
}

TEST(PortfolioWindowGui, ButtonsWaitForTheCommandInFlight) {
    Fixture f;
    f.window->Banking();
    auto* bank = qobject_cast<BankingDialog*>(f.window->OpenDialog());
    ASSERT_NE(bank, nullptr);
    bank->Amount()->setText(QStringLiteral("0"));
    bank->TryAccept();
    EXPECT_EQ(bank->LastMessage(), QStringLiteral("L'importo deve essere maggiore di zero."));
    EXPECT_TRUE(f.sent.empty());
    bank->Withdrawal()->setChecked(true);
    bank->Amount()->setText(QStringLiteral("100000"));
    bank->TryAccept();
    ASSERT_NE(bank->Question(), nullptr); // above the liquidity: asked first
    bank->Question()->done(QMessageBox::Yes);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].rfind("ADD-PORTF-MOV VLQ|0000000004|", 0), 0u);
    EXPECT_NE(f.sent[0].find("|P||100000|0||ROSSI|0|"), std::string::npos) << f.sent[0];
    for (QPushButton* b : f.window->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Banking"))
            EXPECT_FALSE(b->isEnabled());
    f.requests->HandleLine("PORTF:OK");
    EXPECT_EQ(f.view.Walk().rows.size(), 4u);
    for (QPushButton* b : f.window->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Banking"))
            EXPECT_TRUE(b->isEnabled());
}

TEST(GroupedBarLayout, BarsLabelsLegendAndDepth) {
    GroupedBarInput in;
    in.categories = {"Uno", "Due", "Tre"};
    in.series = {{"A", 0xFF0000, {10, -5, 20}}, {"B", 0x0000FF, {5, 5}}};
    in.rotate_labels = true;
    in.depth = true;
    TextMeasure m;
    m.width = [](const std::string& s) { return 7.0 * static_cast<double>(s.size()); };
    m.line_height = 14;
    const GroupedBarLayout l = LayOutGroupedBars(in, 600, 400, m);
    ASSERT_EQ(l.bars.size(), 6u);
    EXPECT_EQ(l.bars[5].value, 0); // a missing value counts as 0
    // Positive bars stand on the zero line, negative ones hang from it.
    EXPECT_DOUBLE_EQ(l.bars[0].rect.y + l.bars[0].rect.h, l.zero_y);
    EXPECT_DOUBLE_EQ(l.bars[2].rect.y, l.zero_y);
    EXPECT_GT(l.bars[4].rect.h, l.bars[0].rect.h);                            // 20 above 10
    EXPECT_LT(l.bars[0].rect.x + l.bars[0].rect.w, l.bars[2].rect.x + 0.001); // groups apart
    ASSERT_EQ(l.category_labels.size(), 3u);
    EXPECT_TRUE(l.category_labels[0].rotated);
    ASSERT_EQ(l.legend.size(), 2u);
    EXPECT_GT(l.legend[0].swatch.x, l.plot.x + l.plot.w); // right of the plot
    EXPECT_GT(l.depth_dx, 0);
    for (const auto& b : l.bars)
        EXPECT_FALSE(b.label.empty());
    in.show_values = false;
    in.show_legend = false;
    const GroupedBarLayout plain = LayOutGroupedBars(in, 600, 400, m);
    EXPECT_TRUE(plain.legend.empty());
    EXPECT_TRUE(plain.bars[0].label.empty());
    EXPECT_GT(plain.plot.w, l.plot.w);
    EXPECT_DOUBLE_EQ(NiceStep(0, 20, 5), 5);
    EXPECT_DOUBLE_EQ(NiceStep(0, 1234, 5), 250);
}

} // namespace
} // namespace velq
