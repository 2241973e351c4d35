/*
 * A two-column tree of search results. Its instrument rows can be dragged out as text, and its
 * Enter key becomes a signal; group rows are shown but never dragged.
 */
#include "search/ui/search_result_list.h"

#include "qtext/cp1252_qstring.h"
#include "tables/ui/table_grid_model.h"

#include <QKeyEvent>
#include <QMimeData>

namespace velq {

SearchResultList::SearchResultList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("ListViewRis"));
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Titolo"), QStringLiteral("Codice")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setUniformRowHeights(true);
    setColumnWidth(0, 260); // descriptions are the long column; settings may say otherwise
}

QStringList SearchResultList::mimeTypes() const {
    // The only type offered, and the one mimeData fills.
    return {QString::fromLatin1(TableGridModel::kInstrumentsMime)};
}

// Dropped on a grid, the instruments join its table as if handed over by name.
QMimeData* SearchResultList::mimeData(const QList<QTreeWidgetItem*>& items) const {
    QByteArray payload;
    // Each instrument row becomes code, tab, description, newline, with both fields converted by
    // ToCp. Tabs and newlines inside a field become spaces, so each row stays one line: code ABC
    // with title "Foo\tBar" gives "ABC\tFoo Bar\n". A selection of groups only gives an empty
    // payload.
    for (const QTreeWidgetItem* item : items) {
        if (!item->data(0, kIsInstrumentRole).toBool())
            continue;
        QByteArray code = QByteArray::fromStdString(ToCp(item->text(1)));
        QByteArray description = QByteArray::fromStdString(ToCp(item->text(0)));
        for (QByteArray* field : {&code, &description})
            field->replace('\t', ' ').replace('\n', ' ');
        payload += code + "\t" + description + "\n";
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(TableGridModel::kInstrumentsMime), payload);
    return mime;
}

void SearchResultList::keyPressEvent(QKeyEvent* event) {
    // Both Return keys skip the tree's own handling and only emit enterPressed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace velq
