/*
 * Presents the alerts of an `AlertBook`, held by reference, as a flat five-column table, one row
 * per alert in the book's own order. A sort proxy in the view reorders the rows. Each text is
 * built at the moment it is asked for from the alert and the number style, so the model keeps no
 * cache. Only the remarks column is editable: edits go through `book_.Update` and then run
 * `remarks_edited_`. When the book changes elsewhere, `Reload` or `Refresh` must be called so the
 * views requery it. `kIdRole` gives every row's alert id, so rows can be traced back to alerts
 * whatever the sort.
 */
#include "alerts/ui/alert_list_model.h"

#include "base/ascii.h"
#include "base/cp1252.h"
#include "qtext/cp1252_qstring.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QPalette>
#include <QStyle>

namespace velq {

// The book is held by reference and must outlive the model.
AlertListModel::AlertListModel(AlertBook& book, AlertNumberStyle style,
                               std::function<void()> remarks_edited, QObject* parent)
    : QAbstractTableModel(parent), book_(book), style_(style),
      remarks_edited_(std::move(remarks_edited)) {}

int AlertListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a child level, which this flat table does not have.
    return parent.isValid() ? 0 : static_cast<int>(book_.size());
}

int AlertListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// Turns the index returned by `AlertIconIndex` into a standard style icon; any index not listed
// gets the muted-volume icon.
QIcon AlertListModel::IconFor(int image_index) {
    QStyle* style = QApplication::style();
    switch (image_index) {
    case 23:
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    case 22:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case 11:
        return style->standardIcon(QStyle::SP_MediaVolume);
    default:
        return style->standardIcon(QStyle::SP_MediaVolumeMuted);
    }
}

QVariant AlertListModel::data(const QModelIndex& index, int role) const {
    // The row check guards against indexes left over when the book shrank before `Reload` was
    // called.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TDatiAlert& a = book_.At(static_cast<std::size_t>(index.row()));
    // Only the state cell of a fired alert is highlighted; the rest of its row keeps the default
    // colours.
    const bool fired_cell = index.column() == kStato && a.Stato == kStateFired;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: // the columns are narrow for a fired state's text
        switch (index.column()) {
        case kDescrizione:
            return FromCp(a.Descrizione);
        case kCondizione:
            return FromCp(ConditionText(a, style_));
        case kTipo:
            return FromCp(SignalText(a));
        case kStato:
            return FromCp(StateText(a, style_));
        case kAnnotazioni:
            return FromCp(a.Annotazioni);
        default:
            return {};
        }
    case Qt::DecorationRole:
        return index.column() == kDescrizione ? QVariant(IconFor(AlertIconIndex(a))) : QVariant();
    case Qt::BackgroundRole:
        return fired_cell ? QVariant(QBrush(QColor(255, 0, 0))) : QVariant();
    case Qt::ForegroundRole:
        return fired_cell ? QVariant(QBrush(Qt::white)) : QVariant();
    case kIdRole:
        // The id is returned as `uint`, which `AlertListView` reads back with `toUInt`.
        return static_cast<uint>(book_.IdAt(static_cast<std::size_t>(index.row())));
    default:
        return {};
    }
}

QVariant AlertListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case kDescrizione:
        return QStringLiteral("Descrizione dell'allarme");
    case kCondizione:
        return QStringLiteral("Condizione");
    case kTipo:
        return QStringLiteral("Tipo alert");
    case kStato:
        return QStringLiteral("Stato");
    case kAnnotazioni:
        return QStringLiteral("Annotazioni");
    default:
        return {};
    }
}

Qt::ItemFlags AlertListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == kAnnotazioni)
        f |= Qt::ItemIsEditable;
    return f;
}

bool AlertListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Edits are accepted only for the remarks column and the edit role.
    if (role != Qt::EditRole || !index.isValid() || index.column() != kAnnotazioni)
        return false;
    // The alert is found by its id rather than by its position, and an unknown id makes the edit
    // fail.
    const AlertBook::Id id = IdAt(index.row());
    const TDatiAlert* a = book_.Find(id);
    const std::string remarks = ToCp(value.toString());
    // The comparison ignores case, so changing only the case of the letters is refused: the book
    // is not updated and no save is requested.
    if (a == nullptr || EqualsNoCase(a->Annotazioni, remarks))
        return false;
    TDatiAlert changed = *a;
    changed.Annotazioni = remarks;
    book_.Update(id, changed);
    // Only this cell is reported as changed; the proxy's dynamic sort re-sorts if needed.
    emit dataChanged(index, index);
    if (remarks_edited_)
        remarks_edited_();
    return true;
}

void AlertListModel::Reload() {
    // The book has already changed by the time this is called, so an empty reset makes the views
    // requery every row; any selection is lost.
    beginResetModel();
    endResetModel();
}

void AlertListModel::Refresh(AlertBook::Id id) {
    // A negative position means the id is not in the book, and then nothing is signalled.
    const int row = book_.PositionOf(id);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

AlertBook::Id AlertListModel::IdAt(int row) const {
    // An out-of-range row gives 0.
    return row >= 0 && row < rowCount() ? book_.IdAt(static_cast<std::size_t>(row)) : 0;
}

} // namespace velq
