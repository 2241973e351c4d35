// The table configuration dialogs driven through their controls (offscreen): properties,
// template and new table, with the table files they lead to.
#include "base/atomic_file.h"
#include "tables/table_controller.h"
#include "tables/table_file.h"
#include "tables/table_template.h"
#include "tables/ui/new_table_dialog.h"
#include "tables/ui/table_properties_dialog.h"
#include "tables/ui/table_template_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Drives the table configuration dialogs offscreen through their named child widgets, then checks
// what the dialogs report and what the controller writes to the table files. The fixture builds a
// table store in a temporary directory, a port that only records lines, a basket cache and a
// five-column catalogue, and hands them to a TableController. Each test saves a table file, loads
// it with CaricaTabella, seeds a dialog from the controller, clicks through it, and then applies
// the result or reloads the file. One QApplication is created on first use and kept for the whole
// process; the offscreen platform is set only when QT_QPA_PLATFORM is not already set.
QApplication& App() {
    static int argc = 1;
    static char name[] = "test_tables_cfg_gui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Records every line sent in sent. Subscribe hands out ids 1, 2, 3 and so on. No service ever
// answers, so basket contents come only from the SubsetCache.
class NullPort final : public TableServicePort {
public:
    void SendLine(const std::string& line, LineEnd) override { sent.push_back(line); }
    int Subscribe(const std::string&, LineHandler) override { return ++ids; }
    void Unsubscribe(int) override {}
    std::vector<std::string> sent;
    int ids = 0;
};

// Long descriptions sort differently from the catalogue order.
ColumnCatalogue Catalogue() {
    // Each row is identifier, long description and width. Catalogue indices follow this order:
    // CO_CODICE 0, CO_PREZZO 1, CO_VAR 2, CO_ACQ 3, CO_MIN 4. The distinct widths 90 and 71 to 74
    // let a saved layout show whether a width was kept or taken from the catalogue.
    const char* rows[][3] = {{"CO_CODICE", "Codice del titolo", "90"},
                             {"CO_PREZZO", "Ultimo prezzo", "71"},
                             {"CO_VAR", "Variazione percentuale", "72"},
                             {"CO_ACQ", "Acquisto", "73"},
                             {"CO_MIN", "Minimo", "74"}};
    std::vector<LookupRow> defs;
    for (const auto& r : rows)
        defs.push_back({{"fld_ident", r[0]},
                        {"ita_desc_long", r[1]},
                        {"width", r[2]},
                        {"typical_use", "ALL"}});
    return ColumnCatalogue::FromRows(defs);
}

// Searches the whole subtree by objectName. A missing widget records a non-fatal failure that
// names it, and the function returns nullptr.
template <typename T> T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Reads Qt::UserRole of each entry in list order. For the column lists this is the entry's
// catalogue index.
std::vector<int> Indices(QListWidget* list) {
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return out;
}

QStringList Texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Replaces the current selection. The rows are list positions, not catalogue indices.
void Select(QListWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

class ConfigDialogsTest : public ::testing::Test {
protected:
    // store_ is built from Root(), so dir_ must stay declared before store_ to be constructed
    // first. The fixed today value keeps the controller from depending on the real clock.
    ConfigDialogsTest()
        : store_(Root() / "tabelle", Root() / "modelli" / "TabDefault.tbd",
                 Root() / "prog" / "modelli" / "TabDefault.tbd") {
        App();
        TableController::Setup setup;
        setup.port = &port_;
        setup.subsets = &cache_;
        setup.store = &store_;
        setup.today = [] { return 45000.0; };
        controller_ = std::make_unique<TableController>(setup);
    }
    fs::path Root() const { return fs::path(dir_.path().toStdString()); }
    // The result of PathFor is dereferenced without a check, so only valid table names may be
    // passed.
    fs::path Table(const std::string& name) { return *store_.PathFor(name); }
    // Seeds the properties dialog from the controller's current state. Every cached basket name is
    // offered. The limit of 5000 is the one that OkAllowed checks against the criterion count.
    TablePropertiesDialog::Input InputOf(const TableController& c) {
        TablePropertiesDialog::Input input;
        input.subsets = c.Subsets();
        input.columns = c.Columns();
        input.appearance = c.Appearance();
        input.baskets = cache_.Names();
        input.max_instruments = 5000;
        return input;
    }

    QTemporaryDir dir_;
    TableStore store_;
    NullPort port_;
    SubsetCache cache_;
    ColumnCatalogue catalogue_ = Catalogue();
    std::unique_ptr<TableController> controller_;
};

TEST_F(ConfigDialogsTest, PropertiesEditBasketsColumnsAndAppearanceThenApplyToTheFile) {
    cache_.Append("STAR", {"11_S1=Star uno"});
    cache_.Append("#INTERNO", {"11_X=Interno"});
    cache_.Append("MIB30", {"11_M1=Mib uno"});
    TableDocument doc;
    doc.instruments = {{"11_A", "Alfa"}, {"11_B", "Beta"}};
    doc.has_columns = true;
    // Index -1 is not in the catalogue, so only 0 and 2 show as visible. The other catalogue
    // entries, 1, 3 and 4, are offered as available and sorted by description.
    doc.columns = {{0, 91}, {2, 55}, {-1, 80}};
    ASSERT_TRUE(SaveTableFile(Table("Uno"), doc));
    controller_->CaricaTabella("Uno");
    ASSERT_EQ(controller_->Rows().size(), 2);

    TablePropertiesDialog dialog(catalogue_, InputOf(*controller_));
    dialog.show();
    auto* baskets = Child<QListWidget>(&dialog, "ListPanieri");
    // Only STAR and MIB30 can show, because #INTERNO is hidden. MIB30 comes first although it was
    // cached after STAR.
    EXPECT_EQ(Texts(baskets), (QStringList{"MIB30", "STAR"})) << "names starting with # hidden";
    auto* available = Child<QListWidget>(&dialog, "ListDisponibili");
    auto* visible = Child<QListWidget>(&dialog, "ListVisualizza");
    EXPECT_EQ(Texts(available), (QStringList{"Acquisto", "Minimo", "Ultimo prezzo"}));
    EXPECT_EQ(Indices(visible), (std::vector<int>{0, 2}));

    auto* add = Child<QPushButton>(&dialog, "BtnAggiungi");
    auto* remove = Child<QPushButton>(&dialog, "BtnRimuovi");
    auto* up = Child<QPushButton>(&dialog, "BtnSu");
    auto* down = Child<QPushButton>(&dialog, "BtnGiu");
    // With nothing selected in either list, no move button is enabled.
    EXPECT_FALSE(add->isEnabled() || remove->isEnabled() || up->isEnabled() || down->isEnabled());
    Select(visible, {0});
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_FALSE(up->isEnabled()) << "the first entry cannot go higher";
    EXPECT_TRUE(down->isEnabled());
    // Moving CO_CODICE down swaps it with CO_VAR, so visible goes from {0, 2} to {2, 0}.
    down->click();
    EXPECT_EQ(Indices(visible), (std::vector<int>{2, 0}));
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled()) << "now last";
    Select(visible, {0, 1});
    EXPECT_FALSE(up->isEnabled() || down->isEnabled()) << "moving needs a single entry";

    // Picked in any order, moved in list order to the end of the other list.
    Select(available, {2, 0});
    EXPECT_TRUE(add->isEnabled());
    add->click();
    // Rows 0 and 2 of available are Acquisto (3) and Ultimo prezzo (1), so 3 and 1 are appended in
    // that order.
    EXPECT_EQ(Indices(visible), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(Texts(available), (QStringList{"Minimo"}));
    // A double click moves an entry too.
    emit visible->itemDoubleClicked(visible->item(1));
    EXPECT_EQ(Indices(visible), (std::vector<int>{2, 3, 1}));
    // The entry goes back to the end of available and is not re-sorted among the others.
    EXPECT_EQ(Texts(available), (QStringList{"Minimo", "Codice del titolo"}));

    // Item 1 of the basket list is STAR, so it becomes the only ticked basket.
    baskets->item(1)->setCheckState(Qt::Checked);

    Child<QCheckBox>(&dialog, "CheckGriglie")->setChecked(false);
    Child<QRadioButton>(&dialog, "RadioNessuna")->setChecked(true);
    auto* histogram = Child<QCheckBox>(&dialog, "CheckIstogramma");
    auto* spin = Child<QSpinBox>(&dialog, "SpinIstogramma");
    histogram->setChecked(false);
    EXPECT_FALSE(spin->isEnabled());
    histogram->setChecked(true);
    EXPECT_TRUE(spin->isEnabled());
    spin->setValue(25);
    // The spin box clamps 25 to its maximum of 20.
    EXPECT_EQ(spin->value(), 20) << "1 to 20";
    spin->setValue(15);

    Child<QPushButton>(&dialog, "BtnFont")->click();
    // The font dialog is looked up as a child after the click. It can be accepted here because the
    // test is not blocked inside it.
    auto* fonts = Child<QFontDialog>(&dialog, "FontDialog");
    ASSERT_NE(fonts, nullptr);
    QFont chosen = fonts->currentFont();
    chosen.setPointSize(13);
    chosen.setUnderline(true); // style names depend on the fonts installed; effects do not
    fonts->setCurrentFont(chosen);
    fonts->accept();
    EXPECT_EQ(Child<QLabel>(&dialog, "LabelEsempio")->font().pointSize(), 13);

    ASSERT_TRUE(dialog.OkAllowed());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TableAppearance look = dialog.Appearance();
    EXPECT_FALSE(look.show_grid);
    EXPECT_EQ(look.highlight_mode, 0);
    EXPECT_TRUE(look.histogram_active);
    EXPECT_EQ(look.histogram_max, 15);
    EXPECT_EQ(look.font.size, 13);
    EXPECT_TRUE(look.font.underline);
    EXPECT_FALSE(look.font.strikeout);
    EXPECT_EQ(look.background_color, kWhiteColour);

    // Applying the dialog's results rewrites table Uno through the store.
    controller_->ApplyProperties(dialog.Subsets(), dialog.Columns(), look);
    EXPECT_EQ(controller_->Subsets(), (std::vector<std::string>{"STAR"}));
    // The basket's rows replace the table's own.
    EXPECT_EQ(controller_->Rows().Codes(0, 10), (std::vector<std::string>{"11_S1"}));
    const TableLoadResult saved = LoadTableFile(Table("Uno"));
    ASSERT_EQ(saved.status, TableLoadStatus::Loaded);
    EXPECT_EQ(saved.doc.subsets, (std::vector<std::string>{"STAR"}));
    EXPECT_TRUE(saved.doc.instruments.empty());
    // Widths kept for columns that stayed, the catalogue's for new ones.
    EXPECT_EQ(saved.doc.columns, (std::vector<ColumnLayout>{{2, 55}, {3, 73}, {1, 71}}));
    EXPECT_EQ(saved.doc.appearance, look);
}

TEST_F(ConfigDialogsTest, AutomaticInsertionCriterionDecidesOk) {
    TablePropertiesDialog::Input input;
    // A leading = marks an automatic insertion criterion. ZETA is a basket that is not in the
    // cache.
    input.subsets = {"=MTA|AZ", "ZETA"};
    input.max_instruments = 5000;
    {
        TablePropertiesDialog dialog(catalogue_, input);
        auto* box = Child<QCheckBox>(&dialog, "CheckAutoInsert");
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(Child<QLabel>(&dialog, "LabelCriterio")->text().contains("MTA|AZ"));
        // While the box is ticked, Subsets reports only the criterion and leaves the baskets out.
        EXPECT_EQ(dialog.Subsets(), (std::vector<std::string>{"=MTA|AZ"}));
        // Unticked: the ticked baskets, here the table's own one the service has not sent yet.
        box->setChecked(false);
        EXPECT_TRUE(dialog.OkAllowed());
        EXPECT_EQ(dialog.Subsets(), (std::vector<std::string>{"ZETA"}));
        // Setting a criterion ticks the box again. The count is compared with max_instruments:
        // 6000 blocks OK and 5000 passes, so the limit is inclusive.
        dialog.SetCriterion("MTA|AZ", 6000);
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(dialog.OkAllowed()) << "more instruments than allowed";
        dialog.SetCriterion("MTA|AZ", 5000);
        EXPECT_TRUE(dialog.OkAllowed());
    }
    input.subsets = {};
    TablePropertiesDialog dialog(catalogue_, input);
    dialog.show();
    auto* pages = Child<QTabWidget>(&dialog, "Pages");
    auto* box = Child<QCheckBox>(&dialog, "CheckAutoInsert");
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true); // no criterion to insert by
    EXPECT_FALSE(dialog.OkAllowed());
    // Another page is brought to the front first, so the test can tell that a refused OK switches
    // back to page 0.
    pages->setCurrentIndex(3);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "OK refused";
    EXPECT_EQ(pages->currentIndex(), 0) << "the page that blocks OK comes to the front";
    box->setChecked(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // With no baskets and no criterion, the dialog accepts an empty subset list.
    EXPECT_TRUE(dialog.Subsets().empty());
}

TEST_F(ConfigDialogsTest, TemplateRestoredAndAppliedToExistingTables) {
    TableAppearance factory;
    factory.font.name = "Arial";
    // The factory template differs from a default TableAppearance in font and background, so a
    // restore can be seen in the files.
    factory.background_color = 0x00FFFF;
    fs::create_directories(store_.FactoryTemplate().parent_path());
    ASSERT_TRUE(WriteFileAtomically(store_.FactoryTemplate(), WriteTemplateXml(factory), nullptr));
    TableDocument doc;
    doc.instruments = {{"11_A", "Alfa"}};
    ASSERT_TRUE(SaveTableFile(Table("Uno"), doc));
    ASSERT_TRUE(SaveTableFile(Table("Due"), doc));

    TableAppearance current;
    current.highlight_mode = 2;
    current.histogram_max = 9;
    // The properties dialog hands its current appearance over.
    TablePropertiesDialog::Input input;
    input.appearance = current;
    TablePropertiesDialog properties(catalogue_, input);
    std::vector<TableAppearance> requested;
    QObject::connect(&properties, &TablePropertiesDialog::templateRequested,
                     [&](const TableAppearance& look) { requested.push_back(look); });
    // The properties dialog passes its current appearance on through templateRequested and does
    // not open the template dialog itself.
    Child<QPushButton>(&properties, "BtnModello")->click();
    EXPECT_EQ(requested, (std::vector<TableAppearance>{current}));

    std::vector<std::string> shown;
    TemplateTargets targets;
    // The template dialog calls this for each existing table. A true return means the table is
    // open in a window, and its file is then left alone.
    targets.shown = [&](const std::string& name, const TableAppearance&) {
        shown.push_back(name);
        return name == "Due"; // the table on screen
    };
    TableTemplateDialog dialog(store_, current, targets);
    QStringList status;
    QObject::connect(&dialog, &TableTemplateDialog::statusMessage,
                     [&](const QString& text) { status << text; });
    TableAppearance reported;
    bool restored = false;
    QObject::connect(&dialog, &TableTemplateDialog::templateChanged,
                     [&](const TableAppearance& look, bool r) {
                         reported = look;
                         restored = r;
                     });
    // These two radio buttons are checked together, so they belong to separate groups: one chooses
    // between setting and restoring the template, the other between leaving and applying it to
    // existing tables.
    EXPECT_TRUE(Child<QRadioButton>(&dialog, "RadioImposta")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&dialog, "RadioLascia")->isChecked());
    Child<QRadioButton>(&dialog, "RadioRipristina")->setChecked(true);
    Child<QRadioButton>(&dialog, "RadioApplica")->setChecked(true);
    // Restoring and applying copies the factory template into the user template, then rewrites
    // every table not on screen.
    dialog.accept();

    EXPECT_TRUE(restored);
    EXPECT_EQ(reported, factory);
    EXPECT_EQ(store_.TemplateAppearance(), factory);
    EXPECT_EQ(status, (QStringList{QString::fromUtf8(kApplyingTemplateStatus),
                                   QString::fromUtf8(kTemplateAppliedStatus)}));
    // Both tables are offered to the callback, Due before Uno.
    EXPECT_EQ(shown, (std::vector<std::string>{"Due", "Uno"}));
    EXPECT_EQ(LoadTableFile(Table("Uno")).doc.appearance, factory);
    // Only the appearance is rewritten. The instruments already in the file stay as they were.
    EXPECT_EQ(LoadTableFile(Table("Uno")).doc.instruments, doc.instruments);
    EXPECT_EQ(LoadTableFile(Table("Due")).doc.appearance, TableAppearance{})
        << "left to its window";

    // Restoring shows the template again in the properties dialog.
    properties.SetAppearance(reported);
    EXPECT_EQ(properties.Appearance(), factory);
}

TEST_F(ConfigDialogsTest, NewTableDialogKeepsInvalidNamesAndOffersTypicalUses) {
    // Each use is a code and a description, and the combo box shows the descriptions.
    NewTableDialog dialog({{"AZ", "Azioni"}, {"OB", "Obbligazioni e titoli di Stato"}});
    dialog.show();
    auto* name = Child<QLineEdit>(&dialog, "EditNome");
    auto* use = Child<QComboBox>(&dialog, "ComboUso");
    EXPECT_EQ(use->currentText(), QStringLiteral("Azioni")) << "first use preselected";
    EXPECT_EQ(dialog.UseCode(), "AZ");

    // The bad names cover whitespace only, a slash, parentheses, a dot-only name and a non-ASCII
    // character.
    for (const char* bad : {"   ", "a/b", "Mia(1)", "..", "Prezzi€"}) {
        name->setText(QString::fromUtf8(bad));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << bad;
        // The warning box is parented to the dialog and found by name. Deleting it at the end of
        // each pass makes the next lookup find the new box, not an old one.
        auto* box = dialog.findChild<QMessageBox*>(QStringLiteral("InvalidNameBox"));
        ASSERT_NE(box, nullptr) << bad;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Attenzione"));
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("Nome \""))) << box->text().toStdString();
        EXPECT_TRUE(box->text().endsWith(
            QStringLiteral("non valido. Usare solo lettere alfabetiche, cifre e trattini.")));
        delete box;
    }
    // Outer spaces are trimmed. Inner spaces, a dot and an underscore are accepted here.
    name->setText(QStringLiteral("  Mie azioni-2.0_b  "));
    use->setCurrentIndex(1);
    Child<QCheckBox>(&dialog, "CheckApriProprieta")->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), "Mie azioni-2.0_b");
    EXPECT_EQ(dialog.UseCode(), "OB");
    EXPECT_TRUE(dialog.OpenProperties());

    NewTableDialog without({});
    // With no typical uses, the dialog falls back to the code ALL.
    EXPECT_EQ(without.UseCode(), "ALL") << "no typical uses: the columns every table has";
}

} // namespace
} // namespace velq
