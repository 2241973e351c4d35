/*
 * Paints one grid cell per call, reading the model's rows, colour ramps and paint cache rather
 * than item data roles. Each cell first gets the selection highlight if selected. A trend cell
 * then gets its marker and nothing else. Other cells get a tick colour under last, ask and bid, a
 * histogram bar under the two change columns when histograms are active, and finally the text that
 * PaintText prepared. That text is drawn as a glyph run or a static text, aligned within
 * kTextMargin on both sides.
 */
#include "tables/ui/table_grid_delegate.h"

#include "tables/tick_rules.h"
#include "tables/ui/table_grid_model.h"

#include <QPainter>
#include <QPolygon>
#include <QStaticText>

namespace velq {

namespace {

QColor ToColor(Rgb rgb) {
    // Rgb carries no alpha, so OR-ing in 0xFF000000 makes the colour fully opaque.
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb));
}

} // namespace

TableGridDelegate::TableGridDelegate(const TableGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void TableGridDelegate::PaintTrend(QPainter* painter, const QRect& r, char mark) const {
    // Any other mark, such as a cell with no trend, leaves the cell as the viewport filled it.
    if (mark != '+' && mark != '-' && mark != '=')
        return;
    // The marker's side is the cell height minus 4, clamped between 4 and 10 pixels. A 20-pixel
    // row gives 10, and a 6-pixel row gives 4. The marker is centred in the cell.
    const int size = std::max(4, std::min(r.height() - 4, 10));
    const int left = r.left() + r.width() / 2 - size / 2;
    const int top = r.top() + r.height() / 2 - size / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (mark == '=') {
        painter->setBrush(QColor(128, 128, 128));
        // The flat marker is a 3-pixel bar across the middle of the square.
        painter->drawRect(left, top + size / 2 - 1, size, 3);
    } else {
        const bool up = mark == '+';
        painter->setBrush(up ? QColor(0, 160, 0) : QColor(210, 0, 0));
        QPolygon arrow;
        if (up)
            arrow << QPoint(left + size / 2, top) << QPoint(left + size, top + size)
                  << QPoint(left, top + size);
        else
            arrow << QPoint(left, top) << QPoint(left + size, top)
                  << QPoint(left + size / 2, top + size);
        painter->drawPolygon(arrow);
    }
    painter->restore();
}

void TableGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const TableRows& rows = model_.Rows();
    const int row_index = index.row();
    const int column = index.column();
    const int catalogue = model_.CatalogueIndex(column);
    // Rows past the end, and columns that map to no catalogue entry, are left unpainted.
    if (row_index < 0 || row_index >= rows.size() || catalogue < 0)
        return;
    const TableRow& row = rows.at(row_index);
    const SpecialColumns& special = rows.SpecialColumnIndices();
    const QRect& r = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // The palette group follows the cell's state, so highlight and text colours change with
    // enabled state and window focus.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Enabled) == 0  ? QPalette::Disabled
        : (option.state & QStyle::State_Active) != 0 ? QPalette::Normal
                                                     : QPalette::Inactive;
    // The viewport has already filled the cell with the grid background.
    if (selected)
        painter->fillRect(r, option.palette.brush(group, QPalette::Highlight));

    if (catalogue == special.trend) {
        PaintTrend(painter, r, TrendMark(row.Value(catalogue)));
        return;
    }
    // Selected cells keep the highlight instead of the tick colour.
    if (!selected) {
        const TickChannel channels[] = {TickChannel::Last, TickChannel::Ask, TickChannel::Bid};
        const int tick_columns[] = {special.last, special.ask, special.bid};
        for (int i = 0; i < 3; ++i)
            if (catalogue == tick_columns[i])
                painter->fillRect(r,
                                  ToColor(TickCellColour(model_.Ramps(), row.Tick(channels[i]))));
    }
    Qt::Alignment align = model_.ColumnAlignment(column);
    if (model_.HistogramActive() &&
        (catalogue == special.change || catalogue == special.control_change)) {
        const double value = catalogue == special.change ? row.change_pct : row.control_change_pct;
        // The bar's width comes from the value measured against the model's histogram maximum,
        // within the cell's width. A zero width draws no bar.
        const int width = HistogramBarWidth(value, model_.HistogramMax(), r.width());
        if (width > 0) {
            // Both columns take the colour of the percentage change.
            const Rgb rgb = row.change_pct >= 0 ? model_.Ramps().up[24] : model_.Ramps().down[24];
            painter->fillRect(QRect(r.left(), r.top(), width, r.height()), ToColor(rgb));
        }
        // Text over a bar is centred, whatever the column's own alignment.
        align = Qt::AlignHCenter | Qt::AlignVCenter;
    }

    const int room = r.width() - 2 * kTextMargin;
    // A cell narrower than the two margins shows no text.
    if (room <= 0)
        return;
    const TableGridModel::PaintedText text =
        model_.PaintText(row_index, column, room, painter->font(), option.fontMetrics);
    if (text.width <= 0)
        return;
    qreal x = r.left() + kTextMargin;
    // With right alignment, an 80-pixel cell has room 74; a 30-pixel text then starts at left + 3
    // + 44.
    if (align & Qt::AlignRight)
        x = r.left() + kTextMargin + room - text.width;
    else if (align & Qt::AlignHCenter)
        x = r.left() + kTextMargin + (room - text.width) / 2;
    // The text is centred vertically by font height. A glyph run is placed at the baseline, which
    // is why the ascent is added, while a static text is placed by its top-left corner.
    const qreal top = r.top() + (r.height() - option.fontMetrics.height()) / 2;
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    if (text.glyphs != nullptr)
        painter->drawGlyphRun(QPointF(x, top + option.fontMetrics.ascent()), *text.glyphs);
    else if (text.text != nullptr)
        painter->drawStaticText(QPointF(x, top), *text.text);
}

} // namespace velq
