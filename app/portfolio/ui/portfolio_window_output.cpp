// The window's output side: the chart page (its surface, options and series) and printing (the
// lists as a document of escaped text, the chart through the same painter as the screen).
#include "charts/ui/grouped_bar_painter.h"
#include "portfolio/ui/portfolio_dialogs.h"
#include "portfolio/ui/portfolio_models.h"
#include "portfolio/ui/portfolio_window.h"
#include "qtext/cp1252_qstring.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace velq {

namespace {

// The colours of the two chart series, current value and historical value.
constexpr std::uint32_t kRed = 0xE02020;
constexpr std::uint32_t kBlue = 0x2040D0;

// Turns one model cell into HTML for the printed list. Right alignment wins over centre, and
// anything else, including an invalid variant that reads as 0, is left. Header cells get a blue
// background and white text.
QString HtmlCell(const QVariant& text, const QVariant& align, bool header) {
    const int a = align.toInt();
    const char* where = (a & Qt::AlignRight) ? "right" : (a & Qt::AlignHCenter) ? "center" : "left";
    // Escaped so that descriptions or account names holding `<` or `&` print as text and not as
    // markup.
    const QString body = text.toString().toHtmlEscaped();
    if (header)
        return QStringLiteral("<th bgcolor=\"#0000FF\" align=\"%1\"><font color=\"#FFFFFF\" "
                              "face=\"Arial\" size=\"1\">%2</font></th>")
            .arg(QLatin1String(where), body);
    return QStringLiteral("<td align=\"%1\"><font face=\"Arial\" size=\"1\">%2</font></td>")
        .arg(QLatin1String(where), body);
}

} // namespace

// Stores the input together with its background flag, so the screen and a printed page paint from
// the same pair; update() only schedules the repaint.
void BarChartView::SetInput(GroupedBarInput input, bool background) {
    input_ = std::move(input);
    background_ = background;
    update();
}

// Draws into any given area rather than the widget rect, which lets a printer page reuse the
// screen drawing. With the background on, a vertical gradient runs from white at the top to pale
// blue at the bottom; otherwise the area is plain white. The pen is left black for the bar
// painter.
void BarChartView::PaintOn(QPainter& painter, const QRectF& area) const {
    if (background_) {
        QLinearGradient fill(area.topLeft(), area.bottomLeft());
        fill.setColorAt(0, QColor(255, 255, 255));
        fill.setColorAt(1, QColor(225, 232, 245));
        painter.fillRect(area, fill);
    } else {
        painter.fillRect(area, Qt::white);
    }
    painter.setPen(Qt::black);
    PaintGroupedBars(painter, area, input_);
}

void BarChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintOn(painter, rect());
}

// The chart takes stretch 1 so it absorbs the page's extra height. The defaults are detail by
// instrument, with background, legend and prices on, and 3D and rotated labels off.
void PortfolioWindow::BuildChartPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    chart_ = new BarChartView(page);
    chart_->setMinimumHeight(200);
    layout->addWidget(chart_, 1);
    auto* options = new QHBoxLayout;
    by_title_ = new QRadioButton(QStringLiteral("&Dettaglio titoli"), page);
    by_type_ = new QRadioButton(QStringLiteral("&Tipologia"), page);
    by_title_->setChecked(true);
    background_ = new QCheckBox(QStringLiteral("Sfondo"), page);
    depth_ = new QCheckBox(QStringLiteral("3D"), page);
    legend_ = new QCheckBox(QStringLiteral("Mostra legenda"), page);
    rotate_ = new QCheckBox(QStringLiteral("Ruota etichette"), page);
    values_ = new QCheckBox(QStringLiteral("Mostra prezzi"), page);
    background_->setChecked(true);
    legend_->setChecked(true);
    values_->setChecked(true);
    refresh_chart_ = new QPushButton(QStringLiteral("&Aggiorna"), page);
    for (QWidget* w : std::initializer_list<QWidget*>{by_title_, by_type_, background_, depth_,
                                                      legend_, rotate_, values_})
        options->addWidget(w);
    options->addStretch(1);
    options->addWidget(refresh_chart_);
    layout->addLayout(options);
    // Refresh, every checkbox and the mode all rebuild the input from the view's current data.
    connect(refresh_chart_, &QPushButton::clicked, this, [this] { RecomputeChart(); });
    for (QCheckBox* box : {background_, depth_, legend_, rotate_, values_})
        connect(box, &QCheckBox::toggled, this, [this] { RecomputeChart(); });
    // Only `by_type_` is connected: the two radio buttons share a parent and are auto-exclusive,
    // so choosing either one toggles this one, and the chart is recomputed once per change.
    connect(by_type_, &QRadioButton::toggled, this, [this] { RecomputeChart(); });
}

// Does nothing before the chart page exists.
void PortfolioWindow::RecomputeChart() {
    if (chart_ == nullptr)
        return;
    chart_awaits_prices_ = false;
    // Set when any holding with a positive quantity still has no last price. For example, a row
    // with qta 10 and ultimo 0 makes it true.
    for (const CompositionRow& r : setup_.view->Rows())
        chart_awaits_prices_ = chart_awaits_prices_ || (r.qta > 0 && r.ultimo <= 0);
    GroupedBarInput in;
    GroupedBarSeries current{"Controvalore attuale", kRed, {}};
    GroupedBarSeries historical{"Controvalore storico", kBlue, {}};
    // By type there is one category per tipologia; otherwise there is one per composition row.
    // Each series value sits at the same index as its category.
    if (by_type_->isChecked()) {
        for (const TTipologia& t : setup_.view->Tipologie()) {
            in.categories.push_back(FromCp(t.Nome).toStdString());
            current.values.push_back(t.Attuale);
            historical.values.push_back(t.Storico);
        }
    } else {
        for (const CompositionRow& r : setup_.view->Rows()) {
            in.categories.push_back(FromCp(r.descrizione).toStdString());
            current.values.push_back(r.attuale);
            historical.values.push_back(r.storico);
        }
    }
    in.series = {current, historical};
    in.title_lines.push_back("Diagramma di rendimento del portafoglio");
    // The second title line is today's date in the locale's short format, followed by the account
    // name when one is selected.
    std::string second =
        "del " + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    if (!CurrentAccount().isEmpty())
        second += " (conto: " + CurrentAccount().toStdString() + ")";
    in.title_lines.push_back(second);
    in.show_values = values_->isChecked();
    in.show_legend = legend_->isChecked();
    in.rotate_labels = rotate_->isChecked();
    in.depth = depth_->isChecked();
    const PortfolioStyle style = setup_.style;
    // The style is captured by value, so the formatter holds no reference to the window. Amounts
    // are shown with 2 decimals.
    in.format = [style](double v) { return FromCp(FormatAmount(v, 2, style)).toStdString(); };
    chart_->SetInput(std::move(in), background_->isChecked());
}

// The composition page prints the composition model; every other page index, including the chart,
// prints the movements. The caller owns the returned document.
std::unique_ptr<QTextDocument> PortfolioWindow::ListDocument(int page) const {
    const QAbstractItemModel* model =
        page == kComposizione ? static_cast<const QAbstractItemModel*>(composition_) : movements_;
    const QString title = page == kComposizione
                              ? QStringLiteral("Stampa della composizione del portafoglio")
                              : QStringLiteral("Stampa dei movimenti del portafoglio");
    QString html =
        QStringLiteral("<html><body><h3>") + title.toHtmlEscaped() + QStringLiteral("</h3><p>") +
        (QStringLiteral("Conto: ") + CurrentAccount()).toHtmlEscaped() +
        QStringLiteral("</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    // Header alignment is borrowed from row 0. With no rows, that index is invalid, its alignment
    // is empty, and the headers fall back to left.
    for (int c = 0; c < model->columnCount(); ++c)
        html += HtmlCell(model->headerData(c, Qt::Horizontal, Qt::DisplayRole),
                         model->index(0, c).data(Qt::TextAlignmentRole), true);
    html += QStringLiteral("</tr>");
    for (int r = 0; r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            html += HtmlCell(i.data(Qt::DisplayRole), i.data(Qt::TextAlignmentRole), false);
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    auto doc = std::make_unique<QTextDocument>();
    doc->setHtml(html);
    return doc;
}

// The chart is painted into the top 60% of the printer viewport, so a 4800×6800 viewport gives a
// 4800×4080 chart. It fails if the painter cannot start on the printer, and otherwise reports the
// result of end(). Lists always report success.
bool PortfolioWindow::PrintPage(int page, QPrinter& printer) {
    if (page == kDiagramma) {
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        const QRectF area = painter.viewport();
        chart_->PaintOn(painter, QRectF(0, 0, area.width(), area.height() * 0.6));
        return painter.end();
    }
    ListDocument(page)->print(&printer);
    return true;
}

// The page index is captured when the dialog opens, so switching tabs afterwards does not change
// what prints. The printer lives on the heap until the dialog, deleted on close, is destroyed.
// `dialog_` clears itself when the dialog goes.
void PortfolioWindow::Stampa() {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int page = pages_->currentIndex();
    // The cast selects QDialog's parameterless accepted(), since QPrintDialog also declares its
    // own accepted overload.
    connect(static_cast<QDialog*>(dialog), &QDialog::accepted, this, [this, printer, page] {
        if (!PrintPage(page, *printer))
            Message(QStringLiteral("Stampa non riuscita."), true);
    });
    connect(dialog, &QObject::destroyed, this, [printer] { delete printer; });
    dialog_ = dialog;
    dialog->open();
}

// The preview may ask for paint more than once, for example after a page setup change, and each
// request repaints the captured page. A chart failure is not reported here.
void PortfolioWindow::Anteprima() {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    auto* preview = new QPrintPreviewDialog(printer, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    const int page = pages_->currentIndex();
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
            [this, page](QPrinter* target) { PrintPage(page, *target); });
    connect(preview, &QObject::destroyed, this, [printer] { delete printer; });
    dialog_ = preview;
    preview->open();
}

} // namespace velq
