#pragma once
// Paints the cells the live grid draws specially: tick colours of the price cells (through
// the model's background), trend arrows, and the histogram bars of the change columns.
#include <QStyledItemDelegate>

namespace velq {

class TableGridModel;

class TableGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TableGridDelegate(const TableGridModel& model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const TableGridModel& model_;
};

} // namespace velq
