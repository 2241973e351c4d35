/*
 * Shows the alert rows through a case-insensitive `QSortFilterProxyModel`, so proxy indexes are
 * mapped to and from source rows. Rows are identified by the id in `kIdRole`, not by their
 * position, which keeps selections valid whatever the sort order. Delete, Enter, double click and
 * the right mouse button are turned into signals carrying ids or a screen position. The workspace
 * acts on those signals; the view itself never changes the book.
 */
#include "alerts/ui/alert_list_view.h"

#include "alerts/ui/alert_list_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSortFilterProxyModel>

namespace velq {

AlertListView::AlertListView(AlertListModel& model, QWidget* parent)
    : QTreeView(parent), model_(model), proxy_(new QSortFilterProxyModel(this)) {
    setObjectName(QStringLiteral("AlertList"));
    proxy_->setSourceModel(&model_);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    // With dynamic sorting on, a row whose texts change (after `Refresh`, for example) moves to
    // its new sorted place.
    proxy_->setDynamicSortFilter(true);
    setModel(proxy_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the remarks cells are editable, opened with the platform's edit key or by clicking a
    // row that is already selected.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSortingEnabled(true);
    sortByColumn(AlertListModel::kDescrizione, Qt::AscendingOrder);
    // One width per column in `Column` order; this array must have `kColumnCount` entries.
    const int widths[] = {180, 260, 220, 120, 180};
    for (int c = 0; c < AlertListModel::kColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { emit contextMenuRequested(viewport()->mapToGlobal(at)); });
}

std::vector<AlertBook::Id> AlertListView::SelectedIds() const {
    std::vector<AlertBook::Id> ids;
    // `selectedRows` gives one index per selected row, so each id appears once, in selection
    // order.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        ids.push_back(static_cast<AlertBook::Id>(i.data(AlertListModel::kIdRole).toUInt()));
    return ids;
}

void AlertListView::SelectId(AlertBook::Id id) {
    const int row = model_.RowOf(id);
    if (row < 0)
        return;
    // The view works on proxy indexes, so the source row is mapped first.
    const QModelIndex at = proxy_->mapFromSource(model_.index(row, 0));
    setCurrentIndex(at);
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

void AlertListView::ShowId(AlertBook::Id id) {
    const int row = model_.RowOf(id);
    if (row >= 0)
        scrollTo(proxy_->mapFromSource(model_.index(row, 0)));
}

void AlertListView::keyPressEvent(QKeyEvent* event) {
    // While a remarks cell is being edited, Delete goes to the editor and deletes text, not the
    // alert.
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        emit deleteRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState && SelectedIds().size() == 1) {
        emit editRequested(SelectedIds().front());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void AlertListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on empty space keeps the default behaviour. On any row it asks for the alert
    // dialog, so double clicking never starts editing the remarks in place.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid()) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    emit editRequested(static_cast<AlertBook::Id>(at.data(AlertListModel::kIdRole).toUInt()));
}

} // namespace velq
