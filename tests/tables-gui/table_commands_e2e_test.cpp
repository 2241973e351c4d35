// The main window's table commands against velqsim (offscreen): the typical uses come from the
// service, a new table takes the columns of the chosen use, the properties dialog changes the
// file, and rename, delete and the command availability follow the tab shown.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/new_table_dialog.h"
#include "tables/ui/table_properties_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// The open (visible) dialog of a kind; closed ones may wait for their deferred deletion.
template <typename T> T* Shown(QObject* parent, const QString& name = {}) {
    // Searches recursively under the parent and returns the first visible match. This matters
    // because each trigger of a command creates a new dialog. Without the visibility test, the
    // dialog from an earlier trigger could come back, for example the first NewTableDialog when
    // the second is wanted at 303.
    for (T* child : parent->findChildren<T*>(name))
        if (child->isVisible())
            return child;
    // No visible dialog of that kind and name yields nullptr, which every caller turns into a
    // failed ASSERT_NE before touching it.
    return nullptr;
}

TEST(TableCommandsEndToEnd, NewTablePropertiesRenameAndDelete) {
    // The GUI application must exist before the simulator helper and any widget, the same order
    // DetachTest keeps through its member order.
    GuiApp();
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    // The settings in the temporary directory point the client at this simulator's access port,
    // and DemoOptions at 235 builds the form's options from that same directory.
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    const QString tables = dir.path() + "/demo/tabelle/";
    ASSERT_TRUE(QDir().mkpath(tables));
    // Base.tbx is written before the form starts so that there is a table to show; 241 waits until
    // it is the one shown.
    TableDocument base;
    base.instruments = {{"11_ALTA", "Alta Industrie"}};
    base.has_columns = true;
    // Each pair is a ColumnLayout of catalogue index and width, the same shape compared against
    // the catalogue's widths at 278.
    base.columns = {{0, 90}, {1, 180}};
    ASSERT_TRUE(SaveTableFile((tables + "Base.tbx").toStdString(), base));

    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), "/nonexistent/", o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    // Tables() is dereferenced at 240, so the wait needs both the controller and the grid to
    // exist, not only the form.
    ASSERT_TRUE(
        SpinUntil([&] { return form.TableSide().Tables() && form.TableSide().Grid(); }, 20000));
    TableController& table = *form.TableSide().Tables();
    ASSERT_TRUE(SpinUntil([&] { return table.TableName() == "Base"; }, 5000));
    // The typical uses arrive from the service after the start, so they are polled. The code order
    // and the first description are then pinned exactly.
    ASSERT_TRUE(SpinUntil([&] { return !form.TableSide().TypicalUses().empty(); }, 10000));
    std::vector<std::string> codes;
    for (const TypicalUse& use : form.TableSide().TypicalUses())
        codes.push_back(use.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"AZ", "OB", "DE", "ET", "IX"}));
    EXPECT_EQ(form.TableSide().TypicalUses()[0].description, "Azioni");

    QAction* properties = form.TableCommand(Command::ProprietaTabella);
    QAction* create = form.TableCommand(Command::NuovaTabella);
    ASSERT_TRUE(properties && create);
    // The properties command is already enabled here because the Base tab is the one shown.
    ASSERT_TRUE(SpinUntil([&] { return create->isEnabled(); }, 10000)) << "online";
    EXPECT_TRUE(properties->isEnabled());
    auto* strip = form.findChild<QTabBar*>(QStringLiteral("TabControl1"));
    ASSERT_NE(strip, nullptr);
    // With no table behind the current tab, properties and rename go disabled, while "new table"
    // stays enabled because it needs no current table.
    strip->setCurrentIndex(0); // the alert tab: no table to act on
    EXPECT_FALSE(properties->isEnabled());
    EXPECT_FALSE(form.TableCommand(Command::RinominaTabella)->isEnabled());
    EXPECT_TRUE(create->isEnabled());

    // A new table of the typical use "Azioni", with the properties dialog right after.
    create->trigger();
    auto* fresh = Shown<NewTableDialog>(&form);
    ASSERT_NE(fresh, nullptr);
    // The dialog's widgets are reached by object name, so renaming them in the dialog would break
    // these lookups.
    fresh->findChild<QLineEdit*>(QStringLiteral("EditNome"))->setText(QStringLiteral("Mie azioni"));
    auto* uses = fresh->findChild<QComboBox*>(QStringLiteral("ComboUso"));
    // The combo starts on the first typical use, which is "Azioni" for code AZ, as checked at 247.
    EXPECT_EQ(uses->currentIndex(), 0);
    EXPECT_EQ(uses->currentText(), QStringLiteral("Azioni"));
    // Checking this makes accept open the properties dialog that 287 looks for.
    fresh->findChild<QCheckBox*>(QStringLiteral("CheckApriProprieta"))->setChecked(true);
    fresh->accept();
    // accept creates, saves and shows the new table before returning: its name, its file and the
    // properties command are all checked with no spin.
    ASSERT_EQ(table.TableName(), "Mie azioni");
    EXPECT_TRUE(properties->isEnabled());
    const std::string path = (tables + "Mie azioni.tbx").toStdString();
    TableLoadResult made = LoadTableFile(path);
    ASSERT_EQ(made.status, TableLoadStatus::Loaded);
    std::vector<ColumnLayout> expected;
    // The expected layout is every catalogue column listed for use AZ, in the catalogue's order,
    // each with the catalogue's width. The file must match it element by element.
    for (int index : form.TableSide().Catalogue().ColumnsForUse("AZ"))
        expected.push_back({index, form.TableSide().Catalogue().At(index)->Larghezza});
    EXPECT_EQ(made.doc.columns, expected);
    // These two checks pin the filtering by use. A column whose use list includes AZ among others
    // is kept, and a column listed only for OB is left out.
    const int isin = form.TableSide().Catalogue().IndexOf("CO_ISIN"); // "AZ,OB,ET"
    const int upv = form.TableSide().Catalogue().IndexOf("CO_UPV");   // "OB" only
    EXPECT_TRUE(std::count(made.doc.columns.begin(), made.doc.columns.end(),
                           ColumnLayout{isin, form.TableSide().Catalogue().At(isin)->Larghezza}));
    EXPECT_FALSE(std::any_of(made.doc.columns.begin(), made.doc.columns.end(),
                             [&](const ColumnLayout& c) { return c.index == upv; }));

    auto* dialog = Shown<TablePropertiesDialog>(&form);
    ASSERT_NE(dialog, nullptr);
    auto* visible = dialog->findChild<QListWidget*>(QStringLiteral("ListVisualizza"));
    // The visible list has one item per column in the new file, so removing item 0 must drop the
    // first expected column, as 297 checks.
    ASSERT_EQ(visible->count(), static_cast<int>(expected.size()));
    visible->item(0)->setSelected(true);
    dialog->findChild<QPushButton*>(QStringLiteral("BtnRimuovi"))->click();
    // "Nessuna" maps to highlight_mode 0. This is checked both in the reloaded file and in the
    // live controller, so accept writes the file and updates the shown table.
    dialog->findChild<QRadioButton*>(QStringLiteral("RadioNessuna"))->setChecked(true);
    dialog->accept();
    made = LoadTableFile(path);
    ASSERT_EQ(made.status, TableLoadStatus::Loaded);
    EXPECT_EQ(made.doc.columns, std::vector<ColumnLayout>(expected.begin() + 1, expected.end()));
    EXPECT_EQ(made.doc.appearance.highlight_mode, 0);
    EXPECT_EQ(table.Appearance().highlight_mode, 0);

    // The same name again, in other letters' case, is refused.
    create->trigger();
    fresh = Shown<NewTableDialog>(&form);
    ASSERT_NE(fresh, nullptr);
    // "BASE" differs from the existing "Base" only in letter case. The refusal is checked through
    // the message and through the absence of BASE.tbx.
    fresh->findChild<QLineEdit*>(QStringLiteral("EditNome"))->setText(QStringLiteral("BASE"));
    fresh->accept();
    auto* refused = Shown<QMessageBox>(&form);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text(), QStringLiteral("Esiste già una pagina con il nome \"BASE\". "
                                              "Utilizzare un nome diverso."));
    refused->accept();
    EXPECT_FALSE(QFile::exists(tables + "BASE.tbx"));

    // Rename to an existing table's name, then to a free one.
    form.TableCommand(Command::RinominaTabella)->trigger();
    // The object name tells the rename input apart from any other QInputDialog under the form.
    auto* rename = Shown<QInputDialog>(&form, QStringLiteral("RenameTableDialog"));
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->windowTitle(), QStringLiteral("Modifica nome tabella"));
    rename->setTextValue(QStringLiteral("Base"));
    rename->accept();
    refused = Shown<QMessageBox>(&form);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text(),
              QStringLiteral("Impossibile cambiare nome alla tabella \"Mie azioni\" in quanto "
                             "esiste già una tabella con il nome \"Base\"."));
    refused->accept();
    // The refused rename leaves its dialog closed, so the command is triggered again to get a new
    // one.
    form.TableCommand(Command::RinominaTabella)->trigger();
    rename = Shown<QInputDialog>(&form, QStringLiteral("RenameTableDialog"));
    ASSERT_NE(rename, nullptr);
    rename->setTextValue(QStringLiteral("Mie azioni (2)"));
    rename->accept();
    EXPECT_EQ(table.TableName(), "Mie azioni (2)");
    // A rename moves the file: the old path is gone, the new one exists, and the tab text follows.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_TRUE(QFile::exists(tables + "Mie azioni (2).tbx"));
    EXPECT_EQ(strip->tabText(strip->currentIndex()), QStringLiteral("Mie azioni (2)"));

    // Delete: confirmed, the file goes and a neighbouring table is shown.
    form.TableCommand(Command::EliminaTabella)->trigger();
    auto* confirm = Shown<QMessageBox>(&form, QStringLiteral("DeleteTableBox"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Eliminare la tabella \"Mie azioni (2)\" ?"));
    // Clicking Yes deletes at once; no spin is needed before checking the file, the shown table
    // and every tab's text.
    confirm->button(QMessageBox::Yes)->click();
    EXPECT_FALSE(QFile::exists(tables + "Mie azioni (2).tbx"));
    EXPECT_EQ(table.TableName(), "Base");
    for (int i = 0; i < strip->count(); ++i)
        EXPECT_NE(strip->tabText(i), QStringLiteral("Mie azioni (2)"));

    // Renamed or deleted from the content dialog: the shown table follows, so its next save
    // goes under the new name, and a deleted one is never written back.
    ASSERT_TRUE(QFile::rename(tables + "Base.tbx", tables + "Base nuova.tbx"));
    form.TableSide().TableRenamed("Base", "Base nuova");
    EXPECT_EQ(table.TableName(), "Base nuova");
    EXPECT_EQ(strip->tabText(strip->currentIndex()), QStringLiteral("Base nuova"));
    // Marking the table modified makes SalvaTabella write. The absence of Base.tbx then shows that
    // the save used the new name and did not recreate the old file.
    table.SetModified();
    ASSERT_TRUE(table.SalvaTabella());
    EXPECT_FALSE(QFile::exists(tables + "Base.tbx"));
    ASSERT_TRUE(QFile::remove(tables + "Base nuova.tbx"));
    // The file is removed before TableDeleted is called. The check at 360 shows that switching
    // away from the deleted table did not write it back.
    form.TableSide().TableDeleted("Base nuova");
    EXPECT_NE(table.TableName(), "Base nuova");
    EXPECT_FALSE(QFile::exists(tables + "Base nuova.tbx"));
    for (int i = 0; i < strip->count(); ++i)
        EXPECT_NE(strip->tabText(i), QStringLiteral("Base nuova"));
}

} // namespace
} // namespace velq::testing
