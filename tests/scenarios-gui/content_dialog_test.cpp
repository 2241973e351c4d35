// "Gestione contenuti" offscreen over a real user folder: the pages and their buttons, renames
// in place with their refusals, deletions with their confirmations (Delete key included),
// charts renamed in their files, the profile folder only after a yes, the saved geometry.
#include "../e2e/gui_app.h"
#include "base/ini_file.h"
#include "scenarios/local_object_store.h"
#include "scenarios/ui/content_dialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace velq::testing {
namespace {
namespace fs = std::filesystem;

// A fixture giving each test its own user folder with three scenarios, two tables and two charts,
// a store over that folder, and a log of the dialog's callbacks.
class ContentDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiApp();
        // The test name in the path keeps each test in its own folder, which is wiped first so
        // nothing from an earlier run is listed.
        dir_ = fs::temp_directory_path() /
               ("velq_cdlg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        for (const char* sub : {"scenari", "tabelle", "grafici"})
            fs::create_directories(dir_ / sub);
        // default.scx is written so the tests can check that it is never listed, touched or
        // deleted.
        for (const char* f : {"scenari/Mattina.scx", "scenari/default.scx", "scenari/Sera.scx",
                              "tabelle/Titoli.tbx", "tabelle/indici.tbx"})
            Write(f, "<x/>");
        // ENI-1 has a .dat beside its .chd so that deleting both files can be checked; its period
        // 32 and Mio's period 2 map to different keywords in Make.
        Write("grafici/ENI-1.chd", "[Main]\r\nDescrizioneGr=Eni\r\nPeriodoRaggr=32\r\n");
        Write("grafici/ENI-1.dat", "dati");
        Write("grafici/Mio.chd", "[Main]\r\nDescrizioneGr=Analisi\r\nPeriodoRaggr=2\r\n");
        store_ = std::make_unique<LocalObjectStore>(dir_, dir_ / "prog");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps the "\r\n" line ends exactly as written.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Builds a shown dialog with charts enabled and two web pages. Its period lookup gives "1DAY"
    // for 32 and "1MIN" for any other code. Its callbacks append "renamed a b", "deleted n" or
    // "folder name" to events_.
    std::unique_ptr<ContentDialog> Make(ContentPage page = ContentPage::Scenari) {
        ContentDialog::Setup s;
        s.store = store_.get();
        s.user_dir = dir_;
        s.page = page;
        s.charts_shown = true;
        s.charts_open = true;
        s.web_pages = {"News", "Borsa"};
        s.period_keyword = [](int code) { return code == 32 ? std::string("1DAY") : std::string("1MIN"); };
        s.table_renamed = [this](const std::string& a, const std::string& b) {
            events_.push_back("renamed " + a + " " + b);
        };
        s.table_deleted = [this](const std::string& n) { events_.push_back("deleted " + n); };
        s.open_folder = [this](const fs::path& p) {
            events_.push_back("folder " + p.filename().string());
            // Reports success, so the dialog carries on as if the folder had opened.
            return true;
        };
        auto d = std::make_unique<ContentDialog>(std::move(s), nullptr);
        d->show();
        return d;
    }
    // Returns the row texts in list order, so whole lists can be compared at once.
    static QStringList Texts(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // The one box the dialog has open, answered; its text returned.
    static QString Answer(ContentDialog& d, QMessageBox::StandardButton button) {
        const auto boxes = d.findChildren<QMessageBox*>();
        // More or fewer than one box yields a marker text such as "<0 boxes>", so the caller's
        // comparison fails showing the count instead of crashing on a missing box.
        if (boxes.size() != 1)
            return QStringLiteral("<%1 boxes>").arg(boxes.size());
        const QString text = boxes[0]->text();
        boxes[0]->button(button)->click();
        // The answered box is deleted now, so the next Answer finds only a box opened after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text;
    }
    static void PressDelete(QWidget* w) {
        // The key event goes straight to the widget, so no focus or window activation is needed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    fs::path dir_;
    std::unique_ptr<LocalObjectStore> store_;
    // The callback log, in the order the callbacks fired; tests compare it whole.
    std::vector<std::string> events_;
};

TEST_F(ContentDialogTest, PagesListTheStoreAndOfferTheRightButtons) {
    auto d = Make(ContentPage::Tabelle);
    EXPECT_EQ(d->Page(), ContentPage::Tabelle);
    // Tables sort without regard to case, so "indici" comes before "Titoli".
    EXPECT_EQ(Texts(d->List(ContentPage::Tabelle)), (QStringList{"indici", "Titoli"}));
    d->ShowPage(ContentPage::Scenari);
    QListWidget* scenari = d->List(ContentPage::Scenari);
    // Only Mattina and Sera are listed because default is left out; the first row starts current,
    // which enables Elimina.
    EXPECT_EQ(Texts(scenari).size(), 2);
    EXPECT_FALSE(Texts(scenari).contains(QStringLiteral("default")));
    EXPECT_EQ(scenari->currentRow(), 0);
    EXPECT_TRUE(d->EliminaButton()->isEnabled());
    scenari->clearSelection();
    d->RinominaButton()->click(); // re-evaluates: nothing selected, nothing edited
    EXPECT_FALSE(d->EliminaButton()->isEnabled());
    EXPECT_FALSE(d->RinominaButton()->isEnabled());

    // Web pages keep the order given in the setup and can be opened but never deleted.
    d->ShowPage(ContentPage::PagineWeb);
    EXPECT_EQ(Texts(d->List(ContentPage::PagineWeb)), (QStringList{"News", "Borsa"}));
    EXPECT_FALSE(d->EliminaButton()->isEnabled());
    d->ShowPage(ContentPage::Kds);
    // The Kds page has its seven fixed entries, none of which can be renamed.
    EXPECT_EQ(d->List(ContentPage::Kds)->count(), 7);
    EXPECT_FALSE(d->RinominaButton()->isEnabled());
    EXPECT_TRUE(d->SideButton(ContentPage::Kds)->isHidden()); // no entitlement given

    d->ShowPage(ContentPage::Grafici);
    QTreeWidget* charts = d->Charts();
    // Charts sort by description, so Mio's "Analisi" comes before ENI-1's "Eni". Column 1 shows
    // the keyword for the period: 2 gives "1MIN" and 32 gives "1DAY".
    ASSERT_EQ(charts->topLevelItemCount(), 2);
    EXPECT_EQ(charts->topLevelItem(0)->text(0), QStringLiteral("Analisi"));
    EXPECT_EQ(charts->topLevelItem(0)->text(1), QStringLiteral("1MIN"));
    EXPECT_EQ(charts->topLevelItem(1)->text(1), QStringLiteral("1DAY"));
    // Column 2 is checked for the ENI-1 row, and column 3 is hidden with this setup.
    EXPECT_EQ(charts->topLevelItem(1)->checkState(2), Qt::Checked);
    EXPECT_TRUE(charts->isColumnHidden(3));
    // With both charts selected only Elimina stays enabled; the Rinomina click is there only to
    // make the buttons be worked out again.
    charts->selectAll();
    d->RinominaButton()->click();
    EXPECT_FALSE(d->ApriButton()->isEnabled());
    EXPECT_FALSE(d->RinominaButton()->isEnabled());
    EXPECT_TRUE(d->EliminaButton()->isEnabled());

    // A chosen entry closes the dialog with OK.
    d->ShowPage(ContentPage::Tabelle);
    // Row 1 is Titoli; Apri accepts the dialog, and Result carries the chosen name.
    d->List(ContentPage::Tabelle)->setCurrentRow(1);
    d->ApriButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ASSERT_TRUE(d->Result());
    EXPECT_EQ(d->Result()->name, "Titoli");
}

// Without charts_shown the Grafici button is hidden, and a request for that page falls back to
// Scenari.
TEST_F(ContentDialogTest, ChartsPageOnlyForAccountsWithCharts) {
    ContentDialog::Setup s;
    s.store = store_.get();
    s.user_dir = dir_;
    s.page = ContentPage::Grafici;
    ContentDialog d(std::move(s), nullptr);
    EXPECT_TRUE(d.SideButton(ContentPage::Grafici)->isHidden());
    EXPECT_EQ(d.Page(), ContentPage::Scenari);
}

TEST_F(ContentDialogTest, ScenarioRenamedInPlaceOrRefusedWithItsReason) {
    auto d = Make();
    QListWidget* list = d->List(ContentPage::Scenari);
    QListWidgetItem* item = list->item(0);
    ASSERT_EQ(item->text(), QStringLiteral("Mattina"));
    d->RinominaButton()->click(); // F2: an editor opens on the entry
    EXPECT_NE(list->findChild<QLineEdit*>(), nullptr);
    // The editor is closed so that the texts set below reach the rename directly.
    list->closePersistentEditor(item);

    // "sera" clashes with Sera despite the case, and "a.b" and "" are invalid. The refused rows
    // come before the accepted one because each refusal must restore "Mattina", which holds only
    // until that rename has happened.
    struct Case {
        const char* typed;
        const char* message; // "" when accepted
    } cases[] = {
        {"sera", "Esiste già uno scenario di nome \"sera\"."},
        {"a.b", "Il nome immesso non è valido."},
        {"", "Il nome immesso non è valido."},
        {"Mezzogiorno 2", ""},
    };
    for (const Case& k : cases) {
        // Setting the item's text is what triggers the check and the rename.
        item->setText(QString::fromUtf8(k.typed));
        if (*k.message) {
            EXPECT_EQ(Answer(*d, QMessageBox::Ok), QString::fromUtf8(k.message)) << k.typed;
            // A refused name reverts the row to its old text.
            EXPECT_EQ(item->text(), QStringLiteral("Mattina")) << k.typed;
        } else {
            // An accepted name raises no box and renames the file on disk.
            EXPECT_TRUE(d->findChildren<QMessageBox*>().isEmpty());
        }
    }
    EXPECT_TRUE(fs::exists(dir_ / "scenari" / "Mezzogiorno 2.scx"));
    EXPECT_FALSE(fs::exists(dir_ / "scenari" / "Mattina.scx"));
    // The next rename starts from the new name.
    item->setText(QStringLiteral("Alba"));
    EXPECT_TRUE(fs::exists(dir_ / "scenari" / "Alba.scx"));
}

TEST_F(ContentDialogTest, TableRenameAndDeleteFollowTheWorkspace) {
    auto d = Make(ContentPage::Tabelle);
    QListWidget* list = d->List(ContentPage::Tabelle);
    QListWidgetItem* titoli = list->item(1);
    titoli->setText(QStringLiteral("INDICI"));
    // "INDICI" clashes with "indici" regardless of case and is refused with a box.
    EXPECT_EQ(Answer(*d, QMessageBox::Ok), QStringLiteral("Esiste già una tabella con questo nome."));
    titoli->setText(QStringLiteral("TITOLI")); // the same table: nothing renamed
    EXPECT_TRUE(events_.empty());
    // The row keeps its original spelling, not the one typed.
    EXPECT_EQ(titoli->text(), QStringLiteral("Titoli"));
    titoli->setText(QStringLiteral("Azioni"));
    EXPECT_TRUE(fs::exists(dir_ / "tabelle" / "Azioni.tbx"));
    // A real rename moves the file and tells the workspace through table_renamed, with the old and
    // new names in that order.
    EXPECT_EQ(events_, std::vector<std::string>{"renamed Titoli Azioni"});

    list->setCurrentRow(0); // indici
    // Delete on the list asks first, and No leaves the file in place.
    PressDelete(list);
    EXPECT_EQ(Answer(*d, QMessageBox::No), QStringLiteral("Eliminare la tabella \"indici\" ?"));
    EXPECT_TRUE(fs::exists(dir_ / "tabelle" / "indici.tbx"));
    PressDelete(list);
    // Yes deletes the file, reports it through table_deleted and drops the row, leaving only
    // Azioni.
    Answer(*d, QMessageBox::Yes);
    EXPECT_FALSE(fs::exists(dir_ / "tabelle" / "indici.tbx"));
    EXPECT_EQ(events_.back(), "deleted indici");
    EXPECT_EQ(Texts(list), (QStringList{"Azioni"}));
}

TEST_F(ContentDialogTest, ScenarioDeletedOnlyAfterYes) {
    auto d = Make();
    QListWidget* list = d->List(ContentPage::Scenari);
    // Row 1 is Sera; default.scx is never listed and survives.
    list->setCurrentRow(1);
    d->EliminaButton()->click();
    EXPECT_EQ(Answer(*d, QMessageBox::Yes), QStringLiteral("Eliminare lo scenario \"Sera\" ?"));
    EXPECT_FALSE(fs::exists(dir_ / "scenari" / "Sera.scx"));
    EXPECT_TRUE(fs::exists(dir_ / "scenari" / "default.scx"));
    EXPECT_EQ(Texts(list), (QStringList{"Mattina"}));
}

TEST_F(ContentDialogTest, ChartsRenamedInTheirFilesAndDeletedWithTheirData) {
    auto d = Make(ContentPage::Grafici);
    QTreeWidget* charts = d->Charts();
    QTreeWidgetItem* analisi = charts->topLevelItem(0);
    // "ENI" clashes with the description "Eni" without regard to case, so the row reverts to
    // "Analisi".
    analisi->setText(0, QStringLiteral("ENI"));
    EXPECT_EQ(Answer(*d, QMessageBox::Ok), QStringLiteral("Esiste già un grafico di nome \"ENI\"."));
    EXPECT_EQ(analisi->text(0), QStringLiteral("Analisi"));
    // Descriptions may hold non-ASCII text; Mio.chd stores it as the single cp1252 byte E8 and
    // keeps PeriodoRaggr as it was.
    analisi->setText(0, QStringLiteral("Analisi è mia"));
    IniFile ini;
    ASSERT_TRUE(IniFile::Load(dir_ / "grafici" / "Mio.chd", ini, nullptr));
    EXPECT_EQ(ini.ReadString("Main", "DescrizioneGr"), "Analisi \xE8 mia"); // cp1252 on disk
    EXPECT_EQ(ini.ReadString("Main", "PeriodoRaggr"), "2");

    charts->selectAll();
    // With both charts selected, the question counts them, and No deletes nothing.
    PressDelete(charts);
    EXPECT_EQ(Answer(*d, QMessageBox::No), QStringLiteral("Eliminare i 2 grafici selezionati?"));
    EXPECT_TRUE(fs::exists(dir_ / "grafici" / "Mio.chd"));
    charts->clearSelection();
    charts->topLevelItem(1)->setSelected(true);
    // A single chart's question names its description; Yes removes its .chd, its .dat and its row.
    d->EliminaButton()->click();
    EXPECT_EQ(Answer(*d, QMessageBox::Yes), QStringLiteral("Eliminare il grafico \"Eni\" ?"));
    EXPECT_FALSE(fs::exists(dir_ / "grafici" / "ENI-1.chd"));
    EXPECT_FALSE(fs::exists(dir_ / "grafici" / "ENI-1.dat"));
    EXPECT_EQ(charts->topLevelItemCount(), 1);

    // The one row left is Mio; opening it gives the file stem as the name and the new description.
    charts->topLevelItem(0)->setSelected(true);
    d->ApriButton()->click();
    ASSERT_TRUE(d->Result());
    EXPECT_EQ(d->Result()->name, "Mio");
    EXPECT_EQ(d->Result()->description, "Analisi \xE8 mia");
}

TEST_F(ContentDialogTest, ProfileFolderOpensOnlyAfterConfirmation) {
    auto d = Make();
    // The folder button warns first; No opens nothing and logs nothing.
    d->FolderButton()->click();
    EXPECT_TRUE(Answer(*d, QMessageBox::No).startsWith(QStringLiteral("ATTENZIONE !")));
    EXPECT_TRUE(events_.empty());
    d->FolderButton()->click();
    Answer(*d, QMessageBox::Yes);
    // After Yes, open_folder gets the user folder itself, and the dialog is not closed by it.
    EXPECT_EQ(events_, std::vector<std::string>{"folder " + dir_.filename().string()});
    EXPECT_TRUE(d->isVisible()); // the dialog stays open
}

TEST_F(ContentDialogTest, GeometryKeptInTheUserSettingsWithinBounds) {
    // The saved width 99999 is out of bounds and is cut to at most 4000, while the height 500 is
    // used as saved.
    Write("settings.ini", "[Main]\r\nUser=x\r\n[DlgOpenPage]\r\nLeft=30\r\nTop=40\r\n"
                          "Width=99999\r\nHeight=500\r\n");
    {
        auto d = Make();
        EXPECT_LE(d->width(), 4000);
        EXPECT_EQ(d->height(), 500);
        // The dialog is destroyed at the end of this block, and that is when the new size of 700
        // by 450 is expected to reach settings.ini.
        d->resize(700, 450);
    }
    IniFile ini;
    ASSERT_TRUE(IniFile::Load(dir_ / "settings.ini", ini, nullptr));
    EXPECT_EQ(ini.ReadInteger("DlgOpenPage", "Width", 0), 700);
    EXPECT_EQ(ini.ReadInteger("DlgOpenPage", "Height", 0), 450);
    EXPECT_EQ(ini.ReadString("Main", "User"), "x"); // the rest of the file kept

    // Another copy of the program owns the folder: its settings are left alone.
    ContentDialog::Setup s;
    s.store = store_.get();
    s.user_dir = dir_;
    // With save_geometry off, destroying a resized dialog writes nothing, so Width stays 700.
    s.save_geometry = false;
    {
        ContentDialog other(std::move(s), nullptr);
        other.resize(800, 600);
    }
    ASSERT_TRUE(IniFile::Load(dir_ / "settings.ini", ini, nullptr));
    EXPECT_EQ(ini.ReadInteger("DlgOpenPage", "Width", 0), 700);
}

TEST_F(ContentDialogTest, FactoryRestoreRefillsThePageShown) {
    ContentDialog::Setup s;
    s.store = store_.get();
    s.user_dir = dir_;
    // The restore callback adds one scenario file and then calls done, after which the dialog must
    // list the new file.
    s.factory_restore = [this](QWidget*, std::function<void()> done) {
        Write("scenari/Fabbrica.scx", "<x/>");
        done();
    };
    ContentDialog d(std::move(s), nullptr);
    // The factory button shows only because factory_restore is set; the two scenarios become three
    // after the click.
    ASSERT_FALSE(d.FactoryButton()->isHidden());
    EXPECT_EQ(d.List(ContentPage::Scenari)->count(), 2);
    d.FactoryButton()->click();
    EXPECT_EQ(d.List(ContentPage::Scenari)->count(), 3);
}

} // namespace
} // namespace velq::testing
