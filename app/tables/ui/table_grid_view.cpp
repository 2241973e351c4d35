/*
 * Connects a QTableView to TableGridModel and its controller. The constructor registers the view
 * as the controller's viewport and gives the model a callback that reports the rows on screen,
 * which the model uses to skip off-screen cells. While the model flushes a frame, dataChanged only
 * collects visible single-cell rectangles; changesFlushed then runs RepaintFrame, which joins them
 * into row runs and sends one viewport update. Column order and widths flow both ways:
 * ApplyColumns pushes the controller's stored layout onto the header after a model reset, and
 * StoreColumns writes header moves and resizes back, with applying_ keeping the first from
 * triggering the second.
 */
#include "tables/ui/table_grid_view.h"

#include "base/cp1252.h"
#include "tables/ui/table_grid_delegate.h"
#include "tables/ui/table_grid_model.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace velq {

TableGridView::TableGridView(TableGridModel& model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setModel(&model_);
    delegate_ = new TableGridDelegate(model_, this);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsClickable(true);

    // The controller and the model both get pointers back into this view here (the shown-rows
    // lambda captures this), which is why the destructor clears both.
    TableController& controller = model_.Controller();
    controller.SetView(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // A header section with no catalogue column gives -1 and sends nothing to OrdinaSulServer.
        const int index = model_.CatalogueIndex(section);
        if (index >= 0)
            model_.Controller().OrdinaSulServer(index);
    });
    // Every move or resize stores the whole layout again; the same signals fire while ApplyColumns
    // rearranges the header, and StoreColumns ignores them through applying_.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { StoreColumns(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { StoreColumns(); });
    // A reset can change which catalogue columns are shown, so widths, order and the sort mark are
    // laid out again.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        ApplyColumns();
        UpdateSortMark();
    });
    connect(&controller, &TableController::tableLoaded, this, [this] { ApplyAppearance(); });
    connect(&controller, &TableController::appearanceChanged, this, [this] { ApplyAppearance(); });
    connect(&model_, &TableGridModel::changesFlushed, this, &TableGridView::RepaintFrame);
    // While hidden, {0, -1} is an empty range, so no cell is announced. Otherwise the range runs
    // from the first visible row through the count: first 10 with 25 visible rows gives {10, 34}.
    model_.SetShownRows([this]() -> std::pair<int, int> {
        if (!isVisible())
            return {0, -1};
        const int first = FirstVisibleRow();
        return {first, first + VisibleRowCount() - 1};
    });
    fade_.setInterval(kFadeMs);
    connect(&fade_, &QTimer::timeout, this, &TableGridView::FadeStep);
    // The timer always runs; FadeStep itself skips the work while nothing is shown.
    fade_.start();
    // The signals only cover later changes, so the current appearance and columns are applied once
    // here.
    ApplyAppearance();
    ApplyColumns();
}

TableGridView::~TableGridView() {
    // Both hold pointers into this view, so they are cleared before it goes away.
    model_.SetShownRows(nullptr);
    model_.Controller().SetView(nullptr);
}

int TableGridView::FirstVisibleRow() const {
    if (model_.rowCount() == 0)
        return 0;
    // rowAt gives -1 when no row is at the top pixel, which is read as row 0.
    const int row = rowAt(0);
    return row < 0 ? 0 : row;
}

int TableGridView::VisibleRowCount() const {
    const int rows = model_.rowCount();
    if (rows == 0 || !isVisible())
        return 0;
    const int first = FirstVisibleRow();
    // The row under the viewport's bottom pixel. When the rows end above it, rowAt gives -1 and
    // the last row counts: with 8 rows starting at 0, the result is 8.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    return std::max(0, last - first + 1);
}

void TableGridView::ScrollToRow(int row) {
    // Rows outside the model are ignored rather than scrolled to.
    if (row >= 0 && row < model_.rowCount())
        scrollTo(model_.index(row, 0), QAbstractItemView::PositionAtTop);
}

std::vector<int> TableGridView::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows gives one index per fully selected row in selection order; callers get them
    // ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TableGridView::FadeStep() {
    // No fading while the application is minimized, the widget is hidden or there are no rows.
    if (!views_visible_ || !isVisible() || model_.rowCount() == 0)
        return;
    model_.Controller().Rows().FadeRows(FirstVisibleRow(), VisibleRowCount());
}

void TableGridView::ApplyAppearance() {
    const TableAppearance& look = model_.Controller().Appearance();
    // The stored font name is Cp1252 and is converted to UTF-8 for QString.
    QFont font(QString::fromUtf8(Cp1252ToUtf8(look.font.name)));
    font.setPointSize(std::clamp(look.font.size, 4, 72));
    font.setBold(look.font.bold);
    font.setItalic(look.font.italic);
    font.setUnderline(look.font.underline);
    font.setStrikeOut(look.font.strikeout);
    setFont(font);
    // Cached glyphs and static texts were laid out for the old font, so they must be dropped here
    // or cells would draw with stale metrics.
    model_.ClearPaintCache(); // texts are prepared for the font
    QPalette p = palette();
    // The alpha byte is forced to 0xFF so the converted colour is opaque.
    p.setColor(QPalette::Base,
               QColor::fromRgb(0xFF000000u | RgbFromWindowsColour(look.background_color)));
    p.setColor(QPalette::Text,
               QColor::fromRgb(0xFF000000u | RgbFromWindowsColour(look.font.color)));
    setPalette(p);
    setShowGrid(look.show_grid);
    // Row height is the font's line height plus 4 pixels: a 16-pixel font gives 20-pixel rows.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

void TableGridView::ApplyColumns() {
    applying_ = true;
    QHeaderView* header = horizontalHeader();
    // Model columns already follow the stored order: reset any visual moves, then widths.
    for (int visual = 0; visual < header->count(); ++visual) {
        // Each pass brings logical section `visual` to visual position `visual`, so after the loop
        // visual order equals model order.
        const int logical = header->logicalIndex(visual);
        if (logical != visual)
            header->moveSection(header->visualIndex(visual), visual);
    }
    for (int c = 0; c < model_.columnCount(); ++c) {
        const int index = model_.CatalogueIndex(c);
        // The width starts as the catalogue's Larghezza (80 when At gives nothing), a stored
        // layout for the same catalogue index overrides it, and it is never set below 8 pixels.
        int width = model_.Catalogue().At(index) ? model_.Catalogue().At(index)->Larghezza : 80;
        for (const ColumnLayout& layout : model_.Controller().Columns())
            if (layout.index == index)
                width = layout.width;
        setColumnWidth(c, std::max(width, 8));
    }
    applying_ = false;
}

void TableGridView::StoreColumns() {
    if (applying_)
        return;
    QHeaderView* header = horizontalHeader();
    std::vector<ColumnLayout> columns;
    // Walks visual order, so the stored list keeps what the user sees, each entry pairing a
    // catalogue index with a pixel width.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        columns.push_back({model_.CatalogueIndex(logical), header->sectionSize(logical)});
    }
    model_.Controller().SetColumns(std::move(columns));
}

void TableGridView::UpdateSortMark() {
    const TableController& controller = model_.Controller();
    // SortColumn is a catalogue index. When it is not shown, the indicator is cleared. Otherwise a
    // direction of 0 or less shows ascending and a positive one descending.
    const int column = model_.ModelColumn(controller.SortColumn());
    if (column < 0) {
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    horizontalHeader()->setSortIndicator(
        column, controller.SortDirection() <= 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TableGridView::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                const QList<int>& roles) {
    // A frame's cells are gathered and repainted as one region: one update per cell would
    // merge thousands of rectangles one by one into the widget's dirty region.
    if (!model_.Flushing() || top_left != bottom_right || !top_left.isValid() ||
        QAccessible::isActive()) {
        // Multi-cell ranges, invalid indexes, announcements outside a flush, and any change while
        // accessibility is active all take the base class's path.
        QTableView::dataChanged(top_left, bottom_right, roles);
        return;
    }
    // A hidden view collects nothing; it repaints in full when shown.
    if (!isVisible())
        return;
    const QRect cell = visualRect(top_left);
    // Cells scrolled out of the viewport are dropped, since they will be painted when they scroll
    // in.
    if (cell.isValid() && cell.intersects(viewport()->rect()))
        frame_cells_.push_back(cell);
}

void TableGridView::RepaintFrame() {
    if (frame_cells_.empty())
        return;
    // Top to bottom, left to right, neighbours in a row joined across the grid line between
    // them: each rectangle then extends
    // the region at its end instead of being merged into it.
    std::sort(frame_cells_.begin(), frame_cells_.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion region;
    QRect run = frame_cells_.front();
    for (std::size_t i = 1; i < frame_cells_.size(); ++i) {
        const QRect& r = frame_cells_[i];
        // QRect::right() is left + width - 1, so a neighbour after a one-pixel grid line starts at
        // right + 2. A run at left 0, width 80 ends at 79, and a cell at 81 joins it. Overlapping
        // cells join too, through the max.
        if (r.top() == run.top() && r.height() == run.height() && r.left() <= run.right() + 2) {
            run.setRight(std::max(run.right(), r.right()));
            continue;
        }
        region += run;
        run = r;
    }
    // The final run is still open after the loop and must be added here.
    region += run;
    frame_cells_.clear();
    viewport()->update(region);
}

void TableGridView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const auto rows = SelectedRows();
        // Enter opens a chart only for exactly one selected row. Otherwise it does nothing, and
        // the key is still not passed on to the base class.
        if (rows.size() == 1)
            emit openChartRequested(rows.front());
        return;
    }
    case Qt::Key_Delete:
        emit deleteRequested();
        return;
    case Qt::Key_Right:
    case Qt::Key_Left: {
        // Scroll by the width of the leftmost visible column (or the one before it).
        QHeaderView* header = horizontalHeader();
        int visual = header->visualIndexAt(0);
        if (visual < 0)
            return;
        // Left uses the width of the column before the leftmost one, so scrolling back reveals
        // that column whole. For example, if the column at the left edge is 120 pixels wide, Right
        // adds 120 to the scroll bar.
        if (event->key() == Qt::Key_Left && visual > 0)
            --visual;
        const int width = header->sectionSize(header->logicalIndex(visual));
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (event->key() == Qt::Key_Right ? width : -width));
        return;
    }
    default:
        QTableView::keyPressEvent(event);
    }
}

void TableGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A right click on an unselected row selects only that row; on a row already in the
        // selection it keeps a multi-row selection for the menu. The base handler never sees right
        // clicks.
        if (index.isValid() && !selectionModel()->isRowSelected(index.row(), {}))
            selectRow(index.row());
        emit contextMenuRequested(event->globalPosition().toPoint());
        return;
    }
    QTableView::mousePressEvent(event);
}

void TableGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto rows = SelectedRows();
    // The chart request goes out before the base class handles the double click, using the
    // selection as it stood.
    if (rows.size() == 1)
        emit openChartRequested(rows.front());
    QTableView::mouseDoubleClickEvent(event);
}

} // namespace velq
