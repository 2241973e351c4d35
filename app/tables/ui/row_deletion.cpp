/*
 * Asks whether to remove the selected rows of a table and removes them only after a Yes. The
 * question is asynchronous. The table name and the codes of the selected rows are captured when
 * the box opens. On Yes, the positions are looked up again in the rows as they are then, so edits
 * made while the box is open do not shift the rows that get removed.
 */
#include "tables/ui/row_deletion.h"

#include "qtext/cp1252_qstring.h"
#include "tables/table_controller.h"

#include <QMessageBox>
#include <QPointer>
#include <algorithm>

namespace velq {

void EliminaTitoliSelezionati(QWidget* parent, TableController& table,
                              const std::vector<int>& selected_rows,
                              std::function<void(const QString&)> warn) {
    if (selected_rows.empty())
        return;
    // A table that has subsets counts as managed and is refused before any question is asked.
    if (!table.Subsets().empty()) {
        warn(QString::fromUtf8(kManagedTableMessage));
        return;
    }
    // One row is named by its description. Several are counted instead, e.g. "i 3 titoli
    // selezionati".
    const QString question =
        selected_rows.size() == 1
            ? QStringLiteral("Eliminare dalla tabella il titolo %1?")
                  .arg(FromCp(table.Rows().at(selected_rows.front()).description))
            : QStringLiteral("Eliminare dalla tabella i %1 titoli selezionati?")
                  .arg(selected_rows.size());
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Confermare"), question,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setObjectName(QStringLiteral("DeleteRowsBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    const std::string name = table.TableName();
    std::vector<std::string> codes;
    for (int row : selected_rows)
        codes.push_back(table.Rows().at(row).code);
    // The QPointer turns null if the controller is destroyed before the answer; the handler then
    // does nothing.
    QPointer<TableController> target(&table);
    QObject::connect(box, &QMessageBox::finished, box,
                     [target, name, codes, warn = std::move(warn)](int result) {
                         // A different name means another table was loaded in the meantime, so its
                         // rows are left alone.
                         if (result != QMessageBox::Yes || !target || target->TableName() != name)
                             return;
                         std::vector<int> positions;
                         // One code can match several positions, and all of them are removed.
                         // Sorting and dropping duplicates gives RemoveRows an ascending list
                         // without repeats.
                         for (const std::string& code : codes)
                             for (int position : target->Rows().Find(code))
                                 positions.push_back(position);
                         std::sort(positions.begin(), positions.end());
                         positions.erase(std::unique(positions.begin(), positions.end()),
                                         positions.end());
                         // The removal can still be refused here if the table became managed while
                         // the box was open.
                         if (target->RemoveRows(positions) == TableController::Edit::Managed)
                             warn(QString::fromUtf8(kManagedTableMessage));
                     });
    box->open();
}

} // namespace velq
