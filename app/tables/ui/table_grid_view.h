#pragma once
// The live grid widget: a table view over TableGridModel that reports its visible rows to the
// controller, fades tick colours every 100 ms while shown, asks the service to sort on a
// header click, and turns keys and the right button into the table's commands.
#include "tables/table_controller.h"

#include <QTableView>
#include <QTimer>
#include <vector>

namespace velq {

class TableGridModel;
class TableGridDelegate;

class TableGridView final : public QTableView, public TableViewPort {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 100;

    TableGridView(TableGridModel& model, QWidget* parent = nullptr);
    ~TableGridView() override;

    // TableViewPort
    int FirstVisibleRow() const override;
    int VisibleRowCount() const override;
    void ScrollToRow(int row) override;

    std::vector<int> SelectedRows() const;
    TableGridModel& GridModel() { return model_; }
    // False while the application is minimized: nothing fades, nothing is visible.
    void SetViewsVisible(bool visible) { views_visible_ = visible; }
    // One fade step now (normally the timer's).
    void FadeStep();

signals:
    void deleteRequested();
    void openChartRequested(int row);
    void contextMenuRequested(const QPoint& global_pos);

protected:
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ApplyAppearance();
    void ApplyColumns();
    void StoreColumns();
    void UpdateSortMark();
    void RepaintFrame();

    TableGridModel& model_;
    TableGridDelegate* delegate_;
    QTimer fade_;
    bool views_visible_ = true;
    bool applying_ = false;
    std::vector<QRect> frame_cells_; // scratch: the visible cells of the frame being announced
};

} // namespace velq
