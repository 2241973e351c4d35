#pragma once
// The alert tab's list: a tree view without branches over the alert rows, sorted without
// regard to case (the description column, ascending, to start with), several rows selectable.
// Double click asks to edit, Delete to delete, the right button for the alert menu.
#include "alerts/alert_book.h"

#include <QTreeView>
#include <vector>

class QSortFilterProxyModel;

namespace velq {

class AlertListModel;

class AlertListView final : public QTreeView {
    Q_OBJECT
public:
    AlertListView(AlertListModel& model, QWidget* parent = nullptr);

    std::vector<AlertBook::Id> SelectedIds() const;
    void SelectId(AlertBook::Id id);
    // Scrolls the alert's row into view without changing the selection.
    void ShowId(AlertBook::Id id);
    AlertListModel& ListModel() { return model_; }

signals:
    void editRequested(velq::AlertBook::Id id);
    void deleteRequested();
    void contextMenuRequested(const QPoint& global_pos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    AlertListModel& model_;
    QSortFilterProxyModel* proxy_;
};

} // namespace velq
