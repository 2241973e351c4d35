// The alert tab's list: columns, sorting without case, the fired state's colours, remarks
// edited in place.
#include "alerts/ui/alert_list_model.h"
#include "alerts/ui/alert_list_view.h"
#include "gui_app.h"

#include <QBrush>
#include <QHeaderView>
#include <gtest/gtest.h>

namespace velq {
namespace {

// The model follows the book's own order, which book.PositionOf addresses. view.model() is what
// the view shows, and its rows follow the sort by description.
TEST(AlertList, ColumnsSortingColoursAndRemarks) {
    testing::GuiApp();
    AlertBook book;
    TDatiAlert a;
    a.Codice = "11_B";
    a.Descrizione = "banca";
    a.Massimo = 10;
    const AlertBook::Id banca = book.Add(a);
    // The same TDatiAlert is reused, so later entries keep earlier fields: all three have Massimo
    // 10.
    a.Codice = "11_A";
    a.Descrizione = "Alfa";
    a.Stato = kStateFired;
    a.ValoreScatto = 12;
    a.Annotazioni = "Vendere";
    const AlertBook::Id alfa = book.Add(a);
    a.Descrizione = "Zeta";
    a.Stato = kStateDisabled;
    book.Add(a);
    int edits = 0;
    // The callback counts the edits that setData accepts.
    AlertListModel model(book, {',', '.'}, [&] { ++edits; });
    AlertListView view(model);
    view.resize(900, 300);

    const QStringList headers = {"Descrizione dell'allarme", "Condizione", "Tipo alert", "Stato",
                                 "Annotazioni"};
    const int widths[] = {180, 260, 220, 120, 180};
    // Each column's header text and its initial width in the view.
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        EXPECT_EQ(view.columnWidth(c), widths[c]);
    }
    // Sorted by description without case: Alfa, banca, Zeta.
    QAbstractItemModel* shown = view.model();
    EXPECT_EQ(shown->index(0, 0).data().toString(), QStringLiteral("Alfa"));
    EXPECT_EQ(shown->index(1, 0).data().toString(), QStringLiteral("banca"));
    EXPECT_EQ(shown->index(2, 0).data().toString(), QStringLiteral("Zeta"));

    // A fired alert shows its trigger value with one decimal in the Italian style, white on red. A
    // waiting one has no background.
    const QModelIndex fired = model.index(book.PositionOf(alfa), AlertListModel::kStato);
    EXPECT_EQ(fired.data().toString(), QStringLiteral("Ultimo Prezzo 12,0"));
    EXPECT_EQ(fired.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(fired.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    const QModelIndex waiting = model.index(book.PositionOf(banca), AlertListModel::kStato);
    EXPECT_EQ(waiting.data().toString(), QStringLiteral("Attesa"));
    EXPECT_FALSE(waiting.data(Qt::BackgroundRole).isValid());
    // With only a maximum set, the condition reads as "> 10,0".
    EXPECT_EQ(model.index(0, AlertListModel::kCondizione).data().toString(),
              QStringLiteral("Ultimo Prezzo > 10,0"));

    // Only the remarks edit in place; a change of case alone is no change.
    EXPECT_FALSE(model.flags(model.index(0, AlertListModel::kStato)) & Qt::ItemIsEditable);
    const QModelIndex remarks = model.index(book.PositionOf(alfa), AlertListModel::kAnnotazioni);
    // "VENDERE" differs from "Vendere" only in case, so setData returns false and the callback
    // does not run. A real change stores è as the byte 0xE8.
    EXPECT_FALSE(model.setData(remarks, QStringLiteral("VENDERE"), Qt::EditRole));
    EXPECT_EQ(edits, 0);
    EXPECT_TRUE(model.setData(remarks, QStringLiteral("Comprare \u00e8 meglio"), Qt::EditRole));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(book.Find(alfa)->Annotazioni, "Comprare \xe8 meglio");

    // Selection goes by id, whatever row the sort puts the alert on.
    view.SelectId(alfa);
    EXPECT_EQ(view.SelectedIds(), std::vector<AlertBook::Id>{alfa});
}

} // namespace
} // namespace velq
