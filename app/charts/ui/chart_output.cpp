/*
 * Adds a data panel and export, print and copy commands to a chart window. DataListModel shows a
 * DataList as a read-only Qt table and caches its row count, so the view learns of every change
 * through Reset or Refresh. ChartOutput owns the list and the model, builds a hidden dock with a
 * choice box above the table, and adds the Esporta, Stampa and Copia menus. It follows the
 * window's DataCompleted and Refreshed signals to refill the choices and update the rows. Data is
 * written out as text in one of five formats and the chart as a raster or SVG picture, and every
 * failure is shown as a warning.
 */
#include "charts/ui/chart_output.h"

#include "base/atomic_file.h"
#include "base/cp1252.h"
#include "charts/export/chart_export.h"
#include "charts/history/chart_period.h"
#include "charts/model/chart_navigation.h"
#include "charts/ui/form_grafico.h"
#include "qtext/cp1252_qstring.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageWriter>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace velq {
namespace {

// Right, and any value not listed here, fall through to right alignment.
Qt::Alignment AlignOf(ColumnAlign a) {
    switch (a) {
    case ColumnAlign::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case ColumnAlign::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlign::Right:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// Default size of exported and copied pictures when the canvas is not laid out yet.
QSize PictureSize(const QWidget* canvas) {
    // Each side is kept at least at the minimum, so a 300 x 500 canvas gives 640 x 500.
    return canvas->size().expandedTo(QSize(640, 400));
}

const QStringList& DataFilters() {
    // AskExportData casts a filter's index to DataExportFormat, so each entry's position is the
    // format it exports.
    static const QStringList filters = {
        QStringLiteral("Testo con tabulazioni (*.txt)"), QStringLiteral("File HTML (*.html)"),
        QStringLiteral("Documento XML (*.xml)"), QStringLiteral("Testo TradeStation (*.txt)"),
        QStringLiteral("Testo MetaStock (*.txt)")};
    return filters;
}

QStringList ImageFilters() {
    QStringList filters = {QStringLiteral("Immagine Bitmap (*.bmp)"),
                           QStringLiteral("Immagine SVG (*.svg)"),
                           QStringLiteral("Formato PNG (*.png)"),
                           QStringLiteral("File di interscambio JPEG (*.jpg *.jpeg)")};
    // GIF is offered only when the Qt build can write it. PNG stays at index 2 either way, which
    // is the filter AskExportImage selects.
    if (QImageWriter::supportedImageFormats().contains("gif"))
        filters << QStringLiteral("Formato GIF (Graphics Interchange Format) (*.gif)");
    return filters;
}

} // namespace

DataListModel::DataListModel(DataList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int DataListModel::rowCount(const QModelIndex& parent) const {
    // Returns the cached rows_, not the list's current count. Rows change only through Reset or
    // Refresh, which send the notifications the view needs.
    return parent.isValid() ? 0 : rows_;
}

int DataListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.Columns().size());
}

QVariant DataListModel::data(const QModelIndex& index, int role) const {
    // Rows past rows_ return nothing, even when the list already holds more.
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole)
        return FromCp(list_.Cell(static_cast<std::size_t>(index.row()), column));
    if (role == Qt::TextAlignmentRole && column < list_.Columns().size())
        return QVariant::fromValue(AlignOf(list_.Columns()[column].align));
    return {};
}

QVariant DataListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        static_cast<std::size_t>(section) >= list_.Columns().size())
        return {};
    const ListColumn& c = list_.Columns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return FromCp(c.caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignOf(c.align));
    return {};
}

void DataListModel::Reset() {
    beginResetModel();
    // Qt counts rows as int, so a larger count is capped at INT32_MAX.
    rows_ = static_cast<int>(std::min<std::size_t>(list_.RowCount(), INT32_MAX));
    endResetModel();
}

void DataListModel::Refresh() {
    const int rows = static_cast<int>(std::min<std::size_t>(list_.RowCount(), INT32_MAX));
    // Example: with rows_ at 100 and 102 rows now, rows 100..101 are inserted; with 98 rows, rows
    // 98..99 are removed.
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // The last rows may hold new values (a live bar); the view repaints what it shows.
    if (rows_ > 0)
        emit dataChanged(index(std::max(0, rows_ - 2), 0),
                         index(rows_ - 1, std::max(0, columnCount() - 1)));
}

ChartOutput::ChartOutput(TFormGrafico& form)
    : QObject(&form), form_(form),
      list_(std::make_unique<DataList>(form.Manager(), form.Histories().Main())) {
    // The model is created before BuildPanel, which hands it to the table view.
    model_ = new DataListModel(*list_, this);
    BuildPanel();
    BuildMenus();
    // The choices are refilled first, since new data can change which entries exist before the
    // rows are refreshed.
    connect(&form_, &TFormGrafico::DataCompleted, this, [this] {
        RefillChoices();
        OnDataChanged();
    });
    connect(&form_, &TFormGrafico::Refreshed, this, &ChartOutput::OnDataChanged);
    // Fills the choices once for data already present when the output is created.
    RefillChoices();
}

ChartOutput::~ChartOutput() = default;

void ChartOutput::SetSeparators(DisplaySeparators separators) {
    list_->SetSeparators(separators);
    // The separators change the text of every cell, so the whole model is reset.
    model_->Reset();
}

void ChartOutput::BuildPanel() {
    panel_ = new QDockWidget(QStringLiteral("Dati"), &form_);
    panel_->setObjectName(QStringLiteral("PanelDati"));
    panel_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    auto* body = new QWidget(panel_);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    choice_ = new QComboBox(body);
    view_ = new QTableView(body);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    // Rows of equal height: the view never measures rows it does not show.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 4 pixels.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    layout->addWidget(choice_);
    layout->addWidget(view_, 1);
    panel_->setWidget(body);
    form_.addDockWidget(Qt::RightDockWidgetArea, panel_);
    // The panel stays hidden until the user asks for the data list.
    panel_->hide();
    // OnChoice ignores changes made while filling_ is set.
    connect(choice_, &QComboBox::currentIndexChanged, this, &ChartOutput::OnChoice);
}

void ChartOutput::BuildMenus() {
    QMenuBar* bar = form_.menuBar();
    // The list command belongs with the chart's own commands.
    for (QAction* a : bar->actions())
        if (a->menu() != nullptr && a->text() == QStringLiteral("&Grafico")) {
            a->menu()->addAction(QStringLiteral("&Visualizza/Nascondi dati"), this,
                                 &ChartOutput::ToggleDataPanel);
            break;
        }
    QMenu* exp = bar->addMenu(QStringLiteral("&Esporta"));
    exp->addAction(QStringLiteral("&Grafico"), this, &ChartOutput::AskExportImage);
    exp->addAction(QStringLiteral("&Dati"), this, &ChartOutput::AskExportData);
    QMenu* print = bar->addMenu(QStringLiteral("Stam&pa"));
    print->addAction(QStringLiteral("&Grafico"), this, [this] { AskPrint(false); });
    print->addAction(QStringLiteral("&Dati"), this, [this] { AskPrint(true); });
    QMenu* copy = bar->addMenu(QStringLiteral("&Copia negli appunti"));
    copy->addAction(QStringLiteral("&Grafico"), this, &ChartOutput::CopyChart);
    copy->addAction(QStringLiteral("&Dati"), this, &ChartOutput::CopyData);
    copy->addAction(QStringLiteral("Grafico in formato &SVG"), this, &ChartOutput::CopyChartSvg);
}

void ChartOutput::RefillChoices() {
    // Refill reports whether the entries changed. The rows are reset only in that case, so an
    // unchanged refill keeps the current selection and scroll position.
    const bool changed = list_->Refill();
    // clear and addItem emit currentIndexChanged; filling_ stops OnChoice from acting on those
    // signals.
    filling_ = true;
    choice_->clear();
    for (const DataListEntry& e : list_->Entries())
        choice_->addItem(FromCp(e.text));
    choice_->setCurrentIndex(list_->Chosen());
    filling_ = false;
    if (changed) {
        model_->Reset();
        SelectLastRow();
    }
}

void ChartOutput::OnChoice(int index) {
    // A cleared box reports -1, and choosing the current entry again changes nothing, so both are
    // ignored.
    if (filling_ || index < 0 || index == list_->Chosen())
        return;
    list_->Choose(static_cast<std::size_t>(index));
    model_->Reset();
    SelectLastRow();
}

void ChartOutput::SelectLastRow() {
    // An empty list has nothing to select.
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    const QModelIndex last = model_->index(rows - 1, 0);
    view_->setCurrentIndex(last);
    view_->selectRow(rows - 1);
    view_->scrollTo(last);
}

void ChartOutput::OnDataChanged() {
    const int old_count = model_->rowCount();
    // The selected row is read before Refresh changes the row count.
    std::optional<std::size_t> selected;
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && view_->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        selected = static_cast<std::size_t>(current.row());
    model_->Refresh();
    // FollowLastRow decides, from the selected row and the counts before and after the refresh,
    // whether to move to the last row.
    const auto follow = FollowLastRow(selected, static_cast<std::size_t>(old_count),
                                      static_cast<std::size_t>(model_->rowCount()));
    if (follow)
        SelectLastRow();
}

void ChartOutput::ToggleDataPanel() {
    if (panel_->isVisible()) {
        panel_->hide();
        return;
    }
    // The choices are refilled before showing, so they match the chart's current studies.
    RefillChoices();
    panel_->show();
}

void ChartOutput::ToggleDataFor(TStudio* study) {
    if (study == nullptr)
        return;
    // Asking again for the study already shown hides the panel, which makes the command a
    // per-study toggle.
    if (panel_->isVisible() && list_->Subject() == study) {
        panel_->hide();
        return;
    }
    RefillChoices();
    // The box moves only when the study is in the list; filling_ stops OnChoice from choosing it a
    // second time.
    if (list_->ChooseStudy(*study)) {
        filling_ = true;
        choice_->setCurrentIndex(list_->Chosen());
        filling_ = false;
        model_->Reset();
        SelectLastRow();
    }
    panel_->show();
}

std::string ChartOutput::DataText(DataExportFormat format) const {
    const DisplaySeparators& sep = list_->Separators();
    switch (format) {
    case DataExportFormat::Tabbed:
        return ExportTabbed(*list_, sep.thousands);
    case DataExportFormat::Html:
        // The window title is converted from UTF-8 to Windows-1252, the encoding of the rest of
        // the exported text.
        return ExportHtml(*list_, Utf8ToCp1252(form_.windowTitle().toStdString()));
    case DataExportFormat::Xml:
        return ExportXml(*list_, sep.thousands);
    case DataExportFormat::TradeStation:
    case DataExportFormat::MetaStock:
        break;
    }
    // The chart's first security, in its period.
    TStudioManager& m = form_.Manager();
    // The first study, in manager order, that is a security with ValueType 0 supplies the data
    // set.
    for (std::size_t i = 0; i < m.StudyCount(); ++i) {
        const TStudio* s = m.StudyAt(i);
        if (!s->IsSecurity() || s->ValueType() != 0)
            continue;
        const TMyDataSet* set = form_.Histories().Main().FindSet(s->Code);
        // A security without a data set ends the search, and the output falls back to an empty
        // history with period 0 instead of trying a later security.
        if (set == nullptr)
            break;
        const int period = form_.Histories().Period();
        return format == DataExportFormat::TradeStation
                   ? ExportTradeStation(*set, period, ts_format_)
                   : ExportMetaStock(*set, period);
    }
    return format == DataExportFormat::TradeStation ? ExportTradeStation(TMyDataSet(), 0)
                                                    : ExportMetaStock(TMyDataSet(), 0);
}

void ChartOutput::Warn(const QString& text) {
    // A ShowError hook set by the owner takes over. Otherwise a non-modal box opens and deletes
    // itself when it is closed.
    if (ShowError) {
        ShowError(text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), text,
                                QMessageBox::Ok, &form_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool ChartOutput::WriteFile(const QString& path, const QByteArray& content) {
    std::string error;
    // A failed write gives one warning naming the path and returns false.
    if (!WriteFileAtomically(
            path.toStdString(),
            std::string_view(content.constData(), static_cast<std::size_t>(content.size())),
            &error)) {
        Warn(QStringLiteral("Impossibile creare il file %1").arg(path));
        return false;
    }
    return true;
}

bool ChartOutput::ExportData(const QString& path, DataExportFormat format) {
    const std::string text = DataText(format);
    // The bytes from DataText go to the file as they are, with no re-encoding.
    return WriteFile(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

QByteArray ChartOutput::ChartSvg(const QSize& size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // The view box equals the size, so one SVG unit is one pixel of the picture.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The generator writes the title as it is: a caption with "&" or "<" would leave a file
    // no reader accepts.
    svg.setTitle(form_.windowTitle().toHtmlEscaped());
    QPainter p(&svg);
    ChartModel& model = form_.Model();
    // The model is shared with the window, so its plot rectangle is saved, laid out for the
    // picture size, and put back after painting.
    const PlotRect shown = model.Plot();
    const ChartPaintStyle style;
    model.SetPlot(PlotFor(size.width(), size.height(), style));
    const TMyDataCollection& c = form_.Histories().Main();
    const bool daily = !IsIntraday(form_.Histories().Period());
    // Bar indexes on the time axis, as the window draws them.
    PaintChart(p, model, style, [&c, daily](double x, double previous) {
        const double n = static_cast<double>(c.PointCount());
        if (n == 0 || x < -0.5 || x > n - 0.5)
            return std::string();
        std::optional<double> prev;
        // The previous position gives the neighbouring date only when it is finite and not before
        // the first bar.
        if (std::isfinite(previous) && previous >= -0.5)
            prev = c.IndexToDate(std::round(previous));
        return TimeAxisLabel(c.IndexToDate(std::round(x)), prev, daily);
    });
    p.end();
    model.SetPlot(shown);
    return bytes;
}

bool ChartOutput::ExportImage(const QString& path) {
    // The suffix is lower-cased, so ".PNG" matches "png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QSize size = PictureSize(form_.Canvas());
    QByteArray bytes;
    if (suffix == QStringLiteral("svg")) {
        bytes = ChartSvg(size);
    } else {
        const char* format = suffix == QStringLiteral("bmp")   ? "BMP"
                             : suffix == QStringLiteral("png") ? "PNG"
                             : suffix == QStringLiteral("gif") ? "GIF"
                             : (suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg"))
                                 ? "JPG"
                                 : nullptr;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // An unknown suffix leaves format null and gives a warning with no file written. The
        // raster is encoded into memory first, and WriteFile then writes it in one step.
        if (format == nullptr || !form_.RenderImage(size).save(&buffer, format)) {
            Warn(QStringLiteral("Impossibile creare il file %1").arg(path));
            return false;
        }
    }
    return WriteFile(path, bytes);
}

bool ChartOutput::PrintChart(QPrinter& printer) {
    QPainter p;
    if (!p.begin(&printer)) {
        Warn(QStringLiteral("Impossibile effettuare la stampa richiesta!"));
        return false;
    }
    const QRect page = p.viewport();
    // Drawn at screen resolution and scaled to the page, keeping the proportions.
    const QSize size = PictureSize(form_.Canvas());
    const QImage image = form_.RenderImage(size);
    // Example: a 640 x 400 picture on a 4800 x 6000 page is drawn at 4800 x 3000 from the page's
    // top left.
    const QSize fitted = size.scaled(page.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(page.topLeft(), fitted), image);
    // Both p.end and the printer state are checked, since a printer error may show only once the
    // page is finished.
    const bool ok = p.end() && printer.printerState() != QPrinter::Error;
    if (!ok)
        Warn(QStringLiteral("Impossibile effettuare la stampa richiesta!"));
    return ok;
}

bool ChartOutput::PrintData(QPrinter& printer) {
    QTextDocument doc;
    // Prints the same HTML as the HTML export, converted from Windows-1252 for QTextDocument.
    doc.setHtml(FromCp(DataText(DataExportFormat::Html)));
    doc.print(&printer);
    if (printer.printerState() == QPrinter::Error) {
        Warn(QStringLiteral("Impossibile effettuare la stampa richiesta!"));
        return false;
    }
    return true;
}

void ChartOutput::CopyChart() {
    QApplication::clipboard()->setImage(form_.RenderImage(PictureSize(form_.Canvas())));
}

void ChartOutput::CopyChartSvg() {
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), ChartSvg(PictureSize(form_.Canvas())));
    QApplication::clipboard()->setMimeData(mime);
}

void ChartOutput::CopyData() {
    QApplication::clipboard()->setText(FromCp(CopyDataText(*list_)));
}

void ChartOutput::AskExportData() {
    auto* dialog = new QFileDialog(&form_, QStringLiteral("Esporta dati"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(DataFilters());
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    // The default suffix follows the chosen filter: index 1 gives html, index 2 gives xml, and
    // every other index gives txt.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        const int i = static_cast<int>(DataFilters().indexOf(filter));
        dialog->setDefaultSuffix(i == 1   ? QStringLiteral("html")
                                 : i == 2 ? QStringLiteral("xml")
                                          : QStringLiteral("txt"));
    });
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog](const QString& path) {
        // A filter that is not found gives -1, which is clamped to 0, the tab-separated text
        // format.
        const auto i = DataFilters().indexOf(dialog->selectedNameFilter());
        ExportData(path, static_cast<DataExportFormat>(std::max<qsizetype>(0, i)));
    });
    dialog->open();
}

void ChartOutput::AskExportImage() {
    auto* dialog = new QFileDialog(&form_, QStringLiteral("Esporta grafico"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(ImageFilters());
    dialog->selectNameFilter(ImageFilters().at(2)); // PNG
    dialog->setDefaultSuffix(QStringLiteral("png"));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        // "(*.jpg *.jpeg)" -> "jpg"
        const auto at = filter.lastIndexOf(QStringLiteral("(*."));
        // Example: for "Formato PNG (*.png)", the text after "(*." is "png)", its first word is
        // "png)", and removing ')' leaves "png".
        dialog->setDefaultSuffix(filter.mid(at + 3).section(QLatin1Char(' '), 0, 0).remove(')'));
    });
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { ExportImage(path); });
    dialog->open();
}

void ChartOutput::AskPrint(bool data) {
    // The printer is held in a shared_ptr captured by the accepted handler, so it outlives this
    // function while the dialog, which holds only its raw pointer, stays open.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get(), &form_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Printing happens only on accept; a cancelled dialog just closes and deletes itself.
    connect(dialog, &QDialog::accepted, this, [this, printer, data] {
        if (data)
            PrintData(*printer);
        else
            PrintChart(*printer);
    });
    dialog->open();
}

} // namespace velq
