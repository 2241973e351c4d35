#pragma once
// Removing the selected instruments of a table (Delete key, "&Elimina"), the same in the main
// grid and in detached windows.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace velq {

class TableController;

// Asks "Eliminare dalla tabella ...?" over `parent`; on Yes removes the rows of the codes that
// were selected (taken again then: the table may have changed while the question was open).
// A table managed by the service refuses: `warn` shows why.
void EliminaTitoliSelezionati(QWidget* parent, TableController& table,
                              const std::vector<int>& selected_rows,
                              std::function<void(const QString&)> warn);

} // namespace velq
