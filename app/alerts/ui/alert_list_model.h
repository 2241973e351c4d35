#pragma once
// The rows of the alert tab: one per alert of the book, in list order (the view sorts). Texts
// are written when asked for; the fired state paints white on red; remarks edit in place.
#include "alerts/alert_book.h"
#include "alerts/alert_texts.h"

#include <QAbstractTableModel>
#include <functional>

namespace velq {

class AlertListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kDescrizione, kCondizione, kTipo, kStato, kAnnotazioni, kColumnCount };
    static constexpr int kIdRole = Qt::UserRole + 1;

    // `remarks_edited` runs after remarks changed in place (the list is then saved).
    AlertListModel(AlertBook& book, AlertNumberStyle style, std::function<void()> remarks_edited,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The book changed shape (alerts added, removed, a file read).
    void Reload();
    // One alert's texts changed.
    void Refresh(AlertBook::Id id);
    AlertBook::Id IdAt(int row) const;
    int RowOf(AlertBook::Id id) const { return book_.PositionOf(id); }

    static QIcon IconFor(int image_index);

private:
    AlertBook& book_;
    AlertNumberStyle style_;
    std::function<void()> remarks_edited_;
};

} // namespace velq
