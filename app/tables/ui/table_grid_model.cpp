/*
 * Exposes a TableController's rows to Qt views as a flat table. Its columns are catalogue indices
 * taken from the controller's column layout, and the whole catalogue is shown when there is no
 * layout. The model observes the row store: resets and appends become model resets and row
 * inserts. Cell changes are gathered by a single-shot frame timer and flushed as one dataChanged
 * per visible cell. For the delegate, PaintText keeps a per-cell cache of prepared texts: glyph
 * runs for printable ASCII that fits the cell, static text otherwise. Drags carry row positions
 * and codes as text, and the controller decides every move or addition.
 */
#include "tables/ui/table_grid_model.h"

#include "qtext/cp1252_qstring.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QMimeData>
#include <QTransform>
#include <algorithm>

namespace velq {
namespace {

QColor ToColor(Rgb rgb) {
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb));
}

} // namespace

TableGridModel::TableGridModel(TableController& controller, const ColumnCatalogue& catalogue,
                               QObject* parent)
    : QAbstractTableModel(parent), controller_(controller), catalogue_(catalogue) {
    // The controller gets the catalogue before any rows or columns are read. Registering as the
    // rows' observer routes resets, appends and dirty cells here; the destructor unregisters so
    // the store stops calling a destroyed model.
    controller_.SetCatalogue(catalogue_);
    controller_.Rows().SetObserver(this);
    // Single-shot: the first dirty cell starts the timer, and later ones within kFrameMs join the
    // same flush.
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    connect(&frame_, &QTimer::timeout, this, &TableGridModel::FlushChanges);
    // Loading a table or changing its appearance can change both columns and colours, so the model
    // resets. The paint cache is dropped because its slots are indexed by model column.
    auto relayout = [this] {
        beginResetModel();
        ClearPaintCache();
        RebuildColumns();
        RebuildRamps();
        endResetModel();
    };
    connect(&controller_, &TableController::tableLoaded, this, relayout);
    connect(&controller_, &TableController::appearanceChanged, this, relayout);
    RebuildColumns();
    RebuildRamps();
}

TableGridModel::~TableGridModel() {
    controller_.Rows().SetObserver(nullptr);
}

void TableGridModel::RebuildColumns() {
    columns_.clear();
    // Layout entries with no catalogue descriptor are skipped, and a repeated index is kept once,
    // so each catalogue column appears at most once.
    for (const ColumnLayout& layout : controller_.Columns())
        if (catalogue_.At(layout.index) &&
            std::find(columns_.begin(), columns_.end(), layout.index) == columns_.end())
            columns_.push_back(layout.index);
    if (controller_.Columns().empty()) {
        // A table without a stored layout shows the whole catalogue.
        for (int i = 0; i < catalogue_.size(); ++i)
            columns_.push_back(i);
    }
    // This is the reverse map, from catalogue index to model column, with -1 for columns not
    // shown. For example, columns_ {5, 2} gives column_of_[5] = 0 and column_of_[2] = 1.
    column_of_.assign(static_cast<std::size_t>(catalogue_.size()), -1);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        column_of_[static_cast<std::size_t>(columns_[c])] = static_cast<int>(c);
}

void TableGridModel::RebuildRamps() {
    const TableAppearance& look = controller_.Appearance();
    ramps_ = BuildColourRamps(look.background_color, look.highlight_mode);
}

Qt::Alignment TableGridModel::ColumnAlignment(int column) const {
    const TDescrittoreColonna* d = catalogue_.At(CatalogueIndex(column));
    // An unknown column falls back to left alignment.
    const Qt::Alignment h = d == nullptr                                 ? Qt::AlignLeft
                            : d->Allineamento == ColumnAlignment::Right  ? Qt::AlignRight
                            : d->Allineamento == ColumnAlignment::Centre ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

void TableGridModel::ClearPaintCache() {
    paint_cache_.clear();
}

bool TableGridModel::GlyphsReady(const QFont& font) const {
    // The glyph table is rebuilt only when the font changes. For the same font the earlier answer
    // is returned, including a failure.
    if (glyph_font_set_ && font == glyph_font_)
        return glyphs_ok_;
    glyph_font_ = font;
    glyph_font_set_ = true;
    glyphs_ok_ = false;
    raw_font_ = QRawFont::fromFont(font);
    // The serial lets each paint entry tell whether its glyph run still uses the current raw font.
    ++raw_font_serial_;
    if (!raw_font_.isValid())
        return false;
    QString chars;
    // These are the 95 printable ASCII characters; glyph_[c - 0x20] and advance_[c - 0x20] belong
    // to byte c.
    for (int c = 0x20; c < 0x7F; ++c)
        chars += QChar(c);
    const QList<quint32> ids = raw_font_.glyphIndexesForString(chars);
    // If the font does not give exactly one glyph per character, every cell uses static text
    // instead.
    if (ids.size() != static_cast<qsizetype>(glyph_.size()))
        return false;
    const QList<QPointF> advances = raw_font_.advancesForGlyphIndexes(ids);
    if (advances.size() != ids.size())
        return false;
    for (std::size_t i = 0; i < glyph_.size(); ++i) {
        glyph_[i] = ids[static_cast<qsizetype>(i)];
        advance_[i] = advances[static_cast<qsizetype>(i)].x();
    }
    glyphs_ok_ = true;
    return true;
}

TableGridModel::PaintedText TableGridModel::PaintText(int row, int column, int width,
                                                      const QFont& font,
                                                      const QFontMetrics& metrics) const {
    const std::size_t columns = columns_.size();
    const std::size_t cells = static_cast<std::size_t>(rowCount()) * columns;
    // The cache holds one slot per cell at row * columns + column, so any change in row or column
    // count invalidates all of it.
    if (paint_cache_.size() != cells) {
        // Rows came or went since the last paint: every entry starts again.
        paint_cache_.clear();
        paint_cache_.resize(cells);
    }
    if (row < 0 || column < 0 || static_cast<std::size_t>(column) >= columns ||
        static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column) >= cells)
        return {};
    PaintEntry& entry =
        paint_cache_[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column)];
    const TableRows& rows = controller_.Rows();
    const CellValue& value = rows.at(row).Value(CatalogueIndex(column));
    // Kept while the cell shows the same text at the same width: a value that moved and came
    // back before the paint costs nothing.
    if (entry.width != width || entry.generation != rows.format_generation() ||
        !entry.value.Holds(value.view())) {
        entry.width = width;
        entry.generation = rows.format_generation();
        entry.value = value;
        char buf[kMaxDisplayText];
        const std::string_view cell = rows.Formatter().Format(value.view(), buf);
        // Numbers and codes: glyphs looked up once per font, no shaping per text.
        bool plain = GlyphsReady(font);
        qreal advance = 0;
        for (std::size_t i = 0; plain && i < cell.size(); ++i) {
            const auto c = static_cast<unsigned char>(cell[i]);
            // Glyph index 0 means the font lacks that character, so the cell takes the static-text
            // path.
            plain = c >= 0x20 && c < 0x7F && glyph_[c - 0x20] != 0;
            if (plain)
                advance += advance_[c - 0x20];
        }
        // A plain text wider than the room also takes the static-text path, where it gets elided.
        if (plain && advance <= width) {
            // The run reads the entry's own arrays (setRawData), rewritten in place: a changed
            // number costs no allocation.
            entry.glyph_ids.resize(cell.size());
            entry.glyph_positions.resize(cell.size());
            qreal x = 0;
            for (std::size_t i = 0; i < cell.size(); ++i) {
                const auto c = static_cast<unsigned char>(cell[i]) - 0x20u;
                entry.glyph_ids[i] = glyph_[c];
                entry.glyph_positions[i] = QPointF(x, 0);
                x += advance_[c];
            }
            if (!entry.glyphs)
                entry.glyphs = std::make_unique<QGlyphRun>();
            // The raw font is set again only when it changed since this entry last used it.
            if (entry.glyph_font != raw_font_serial_) {
                entry.glyphs->setRawFont(raw_font_);
                entry.glyph_font = raw_font_serial_;
            }
            // The run reads the entry's vectors directly. They are resized and rewritten before
            // each call, so they hold exactly cell.size() items.
            entry.glyphs->setRawData(entry.glyph_ids.data(), entry.glyph_positions.data(),
                                     static_cast<int>(cell.size()));
            entry.use_glyphs = true;
            entry.text_width = advance;
        } else {
            // Other texts, and those too wide (elided), are laid out in full: the one place a
            // cell's bytes become UTF-16.
            QString text = FromCp(cell);
            if (!entry.text) {
                entry.text = std::make_unique<QStaticText>();
                entry.text->setTextFormat(Qt::PlainText);
            }
            entry.text->setText(text);
            entry.text->prepare(QTransform(), font);
            // A text that is too wide is elided at the right to the room and prepared again with
            // the shortened string.
            if (entry.text->size().width() > width) {
                entry.text->setText(metrics.elidedText(text, Qt::ElideRight, std::max(width, 0)));
                entry.text->prepare(QTransform(), font);
            }
            entry.use_glyphs = false;
            // An empty text reports width 0, and the delegate then draws nothing.
            entry.text_width = text.isEmpty() ? 0 : entry.text->size().width();
        }
    }
    // The returned pointers are not owned and point into the cache. They hold only until that
    // entry is rebuilt or the cache is cleared.
    PaintedText out;
    out.width = entry.text_width;
    if (entry.use_glyphs)
        out.glyphs = entry.glyphs.get();
    else
        out.text = entry.text.get();
    return out;
}

int TableGridModel::CatalogueIndex(int column) const {
    // Columns outside the layout give -1, which every caller here treats as nothing to show.
    if (column < 0 || static_cast<std::size_t>(column) >= columns_.size())
        return -1;
    return columns_[static_cast<std::size_t>(column)];
}

int TableGridModel::ModelColumn(int catalogue_index) const {
    if (catalogue_index < 0 || static_cast<std::size_t>(catalogue_index) >= column_of_.size())
        return -1;
    return column_of_[static_cast<std::size_t>(catalogue_index)];
}

int TableGridModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: a valid parent has no children.
    return parent.isValid() ? 0 : controller_.Rows().size();
}

int TableGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const {
    const TableRows& rows = controller_.Rows();
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const int column = CatalogueIndex(index.column());
    if (column < 0)
        return {};
    const TableRow& row = rows.at(index.row());
    const SpecialColumns& special = rows.SpecialColumnIndices();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A trend cell shows no display text, but its tooltip still gives the cell's text.
        if (column == special.trend && role == Qt::DisplayRole)
            return {}; // drawn as an arrow
        return FromCp(row.Cell(column));
    case Qt::TextAlignmentRole: {
        const TDescrittoreColonna* d = catalogue_.At(column);
        const int h = d->Allineamento == ColumnAlignment::Right    ? Qt::AlignRight
                      : d->Allineamento == ColumnAlignment::Centre ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
        return QVariant(h | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // These are the same tick colours the delegate paints, offered for views that read roles.
        if (column == special.last)
            return QBrush(ToColor(TickCellColour(ramps_, row.Tick(TickChannel::Last))));
        if (column == special.ask)
            return QBrush(ToColor(TickCellColour(ramps_, row.Tick(TickChannel::Ask))));
        if (column == special.bid)
            return QBrush(ToColor(TickCellColour(ramps_, row.Tick(TickChannel::Bid))));
        return {};
    case TrendRole:
        if (column != special.trend)
            return {};
        return QChar(TrendMark(row.Value(column)));
    case HistogramValueRole:
        if (column == special.change)
            return row.change_pct;
        if (column == special.control_change)
            return row.control_change_pct;
        return {};
    case HistogramUpRole:
        // Both histogram columns follow the sign of change_pct, matching the delegate's bar
        // colour.
        return row.change_pct >= 0;
    default:
        return {};
    }
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    const TDescrittoreColonna* d = catalogue_.At(CatalogueIndex(section));
    if (!d)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FromCp(d->Descrizione);
    case Qt::ToolTipRole:
        return FromCp(d->DescrizioneLunga);
    case CatalogueIndexRole:
        return CatalogueIndex(section);
    default:
        return {};
    }
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const {
    // An invalid index stands for the empty area, which accepts drops so a drop below the last row
    // still lands.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// Rows are never removed by the view after a drag: the controller decides what moves.
Qt::DropActions TableGridModel::supportedDropActions() const {
    return Qt::CopyAction;
}
Qt::DropActions TableGridModel::supportedDragActions() const {
    return Qt::CopyAction;
}

QStringList TableGridModel::mimeTypes() const {
    return {QString::fromLatin1(kRowsMime), QString::fromLatin1(kInstrumentsMime)};
}

QMimeData* TableGridModel::mimeData(const QModelIndexList& indexes) const {
    // Each selected cell yields an index, so a row would appear once per selected column; sorting
    // and dropping duplicates leaves one entry per row.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray payload;
    // The source model's address tells a move inside the grid from a drop from elsewhere;
    // it is compared, never dereferenced.
    payload += QByteArray::number(reinterpret_cast<quintptr>(this)) + "\n";
    for (int row : rows) {
        const TableRow& r = controller_.Rows().at(row);
        // The payload is one line per row: position, tab, code, tab, description. For example, row
        // 3 gives "3\t<code>\t<description>\n".
        payload += QByteArray::number(row) + "\t" + QByteArray::fromStdString(r.code) + "\t" +
                   QByteArray::fromStdString(r.description) + "\n";
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRowsMime), payload);
    return mime;
}

bool TableGridModel::dropMimeData(const QMimeData* mime, Qt::DropAction, int row, int,
                                  const QModelIndex& parent) {
    // Instruments dropped from elsewhere arrive one per line as code and description. Lines with
    // fewer than two fields, including the empty one after the last newline, are skipped.
    if (mime && mime->hasFormat(QString::fromLatin1(kInstrumentsMime))) {
        std::vector<InstrumentEntry> entries;
        for (const QByteArray& line : mime->data(QString::fromLatin1(kInstrumentsMime)).split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() >= 2)
                entries.push_back({fields[0].toStdString(), fields[1].toStdString()});
        }
        const TableController::Edit edit = controller_.AddInstruments(entries);
        if (edit == TableController::Edit::Managed)
            emit managedTableRefused();
        else if (edit == TableController::Edit::Done)
            emit rowsDropped(); // the controller asks for a full active-set cycle itself
        // The drop is always reported as unhandled, so the view takes no further action on the
        // source.
        return false;
    }
    if (!mime || !mime->hasFormat(QString::fromLatin1(kRowsMime)))
        return false;
    const QList<QByteArray> lines = mime->data(QString::fromLatin1(kRowsMime)).split('\n');
    if (lines.isEmpty())
        return false;
    // The first line holds the source model's address; a match means the rows came from this grid.
    const bool own = lines[0] == QByteArray::number(reinterpret_cast<quintptr>(this));
    std::vector<int> positions;
    std::vector<InstrumentEntry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        // The empty line after the final newline, and any malformed line, is skipped.
        if (fields.size() < 3)
            continue;
        positions.push_back(fields[0].toInt());
        entries.push_back({fields[1].toStdString(), fields[2].toStdString()});
    }
    // Dropped on a row: before it; on the empty area: to the top.
    int before = parent.isValid() ? parent.row() : row;
    // Qt passes row -1 for a drop that is not between rows; it becomes 0, the top.
    if (before < 0)
        before = 0;
    const TableController::Edit edit =
        own ? controller_.MoveRows(positions, before) : controller_.DropRows(entries);
    if (edit == TableController::Edit::Managed)
        emit managedTableRefused();
    else if (edit == TableController::Edit::Done)
        emit rowsDropped();
    return false; // nothing for the view to remove
}

void TableGridModel::RowsAboutToReset() {
    // The store calls this pair around a reset. The cache is cleared between them so no stale text
    // survives into the new rows.
    beginResetModel();
}
void TableGridModel::RowsReset() {
    ClearPaintCache();
    endResetModel();
}
void TableGridModel::RowsAboutToAppend(int first, int last) {
    // An append is announced before the rows exist and completed after, as beginInsertRows and
    // endInsertRows need.
    beginInsertRows({}, first, last);
}
void TableGridModel::RowsAppended() {
    endInsertRows();
}

void TableGridModel::CellsDirty() {
    // A change emits nothing at once. Only the first one starts the frame timer, and a running
    // timer is left as it is.
    if (!frame_.isActive())
        frame_.start();
}

void TableGridModel::FlushChanges() {
    frame_.stop();
    pending_.clear();
    // shown_rows_ gives the first and last visible rows; without it, every row counts. Off-screen
    // changes are dropped, since the cache compares values when a cell is next painted.
    const std::pair<int, int> shown =
        shown_rows_ ? shown_rows_() : std::pair<int, int>(0, controller_.Rows().size() - 1);
    const int first = shown.first;
    const int last = shown.second;
    controller_.Rows().TakeDirty([&](int row, int column) {
        const int model_column = ModelColumn(column);
        // Cells of columns not shown are ignored.
        if (model_column < 0)
            return;
        // The paint cache needs no word: it compares the value when the cell is painted.
        if (row >= first && row <= last)
            pending_.emplace_back(row, model_column);
    });
    // One signal per cell: a view repaints exactly that cell, whereas a wider range makes it
    // repaint its whole viewport.
    flushing_ = true;
    // flushing_ is true only while these signals go out.
    for (const auto& [row, column] : pending_) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell);
    }
    flushing_ = false;
    // announced_cells_ keeps a running count of the cells signalled across all flushes.
    announced_cells_ += pending_.size();
    if (!pending_.empty())
        emit changesFlushed();
}

} // namespace velq
