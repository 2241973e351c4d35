#pragma once
// Paints the live grid's cells: tick colours of the price cells, trend arrows, histogram bars
// of the change columns and every cell's text. Texts come prepared from the model's paint
// cache, so a frame costs only the cells that changed; nothing goes through the style's
// generic item drawing (text layout per cell, a dozen data roles per cell).
#include <QStyledItemDelegate>

namespace velq {

class TableGridModel;

class TableGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TableGridDelegate(const TableGridModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Room left of and right of a cell's text, in pixels.
    static constexpr int kTextMargin = 3;

private:
    void PaintTrend(QPainter* painter, const QRect& r, char mark) const;

    const TableGridModel& model_;
};

} // namespace velq
