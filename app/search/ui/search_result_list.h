#pragma once
// The search window's result list: groups (to open) and instruments (to hand over, also by
// dragging them onto a grid).
#include <QTreeWidget>

namespace velq {

class SearchResultList : public QTreeWidget {
    Q_OBJECT
public:
    // Row roles: the instrument's code is the second column's text; groups keep their node's
    // code here.
    static constexpr int kNodeCodeRole = Qt::UserRole + 1;
    static constexpr int kIsInstrumentRole = Qt::UserRole + 2;

    explicit SearchResultList(QWidget* parent);

signals:
    void enterPressed();

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace velq
