#include "tables/ui/table_grid_delegate.h"

#include "tables/tick_rules.h"
#include "tables/ui/table_grid_model.h"

#include <QApplication>
#include <QPainter>
#include <QPolygon>

namespace velq {

TableGridDelegate::TableGridDelegate(const TableGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void TableGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QVariant trend = index.data(TableGridModel::TrendRole);
    if (trend.isValid()) {
        QStyledItemDelegate::paint(painter, option, index); // background and selection
        const QChar mark = trend.toChar();
        if (mark != u'+' && mark != u'-' && mark != u'=')
            return;
        const QRect r = option.rect;
        const int size = std::max(4, std::min(r.height() - 4, 10));
        const int left = r.left() + r.width() / 2 - size / 2;
        const int top = r.top() + r.height() / 2 - size / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        if (mark == u'=') {
            painter->setBrush(QColor(128, 128, 128));
            painter->drawRect(left, top + size / 2 - 1, size, 3);
        } else {
            const bool up = mark == u'+';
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
        return;
    }

    const QVariant histogram = index.data(TableGridModel::HistogramValueRole);
    if (histogram.isValid() && model_.histogram_active()) {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        plain.text.clear();
        // Background and selection only: the base class would fill the text in again.
        QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const int width =
            HistogramBarWidth(histogram.toDouble(), model_.histogram_max(), option.rect.width());
        painter->save();
        if (width > 0) {
            const bool up = index.data(TableGridModel::HistogramUpRole).toBool();
            const Rgb rgb = up ? model_.ramps().up[24] : model_.ramps().down[24];
            painter->fillRect(
                QRect(option.rect.left(), option.rect.top(), width, option.rect.height()),
                QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb)));
        }
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter, text);
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace velq
