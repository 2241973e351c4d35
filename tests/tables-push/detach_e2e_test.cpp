// A table detached from the main window against velqsim (offscreen): it leaves the strip, shows
// its rows with live values, takes the table commands while it was the last active window, and
// comes back to the strip once when closed.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_grid_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// Instruments of velqsim's universe for its seed 7 (the seed the helper starts it with).
const std::vector<InstrumentEntry> kRows = {{"11_ALCOF", "Alcofer Energia"},
                                            {"11_ALTA", "Alta Industrie"},
                                            {"11_ALVER", "Banca Alver"},
                                            {"90_VX1IDX", "Velq 40"}};

// Counts only push tabs whose name equals exactly, letter case included. Each bool match adds 1 to
// n. The tests expect 0 or 1, so a duplicate tab shows up as 2.
int TabsNamed(const TFormVelquote& form, const std::string& name) {
    int n = 0;
    for (const TTab& tab : form.Tabs())
        n += tab.Kind == TTabKind::ttPush && tab.Name == name;
    return n;
}

// The table menu the main window opened last, and its action of that caption.
QAction* MenuAction(TFormVelquote& form, const QString& caption) {
    // Only menus that are direct children of the form are looked at, and the last one in the list
    // is taken as the newest. The caption comparison includes the '&' mnemonic. With no menu or no
    // match, the result is nullptr.
    const QList<QMenu*> menus = form.findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    if (menus.isEmpty())
        return nullptr;
    for (QAction* action : menus.back()->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

// Each test gets its own simulator, temporary folder and main window, so a table detached or
// deleted in one test does not leak into another.
class DetachTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sim_ is built as a member before SetUp runs; the check only waits on its readiness.
        ASSERT_TRUE(sim_.Ready());
        ASSERT_TRUE(WriteSimSettings(dir_.path(), sim_.AccessPort()));
        tables_ = dir_.path().toStdString() + "/demo/tabelle";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tables_)));
        TableDocument doc;
        doc.instruments = kRows;
        doc.has_columns = true;
        // Mia holds all four instruments with six column layouts of catalogue index and width.
        doc.columns = {{0, 90}, {1, 180}, {3, 70}, {4, 60}, {7, 70}, {9, 70}};
        ASSERT_TRUE(SaveTableFile(tables_ + "/Mia.tbx", doc));
        // The same document is reused with only the first row. Zeta exists so that the strip has
        // another table to show once Mia leaves it (474, 528).
        doc.instruments = {kRows[0]};
        ASSERT_TRUE(SaveTableFile(tables_ + "/Zeta.tbx", doc));

        TFormVelquote::Options o;
        std::string why;
        ASSERT_TRUE(DemoOptions(dir_.path(), "/nonexistent/", o, why)) << why;
        form_ = std::make_unique<TFormVelquote>(std::move(o));
        form_->Start();
        ASSERT_TRUE(
            SpinUntil([&] { return form_->isVisible() && form_->TableSide().Grid(); }, 20000));
        // Both tests start from Mia as the shown table, which 459 and 514 depend on.
        ASSERT_TRUE(
            SpinUntil([&] { return form_->TableSide().Tables()->TableName() == "Mia"; }, 5000));
    }
    // The form is destroyed here, while the simulator and the temporary folder still exist for
    // whatever it does when it closes.
    void TearDown() override { form_.reset(); }

    // The GUI application first: velqsim's helper would otherwise make a core-only one.
    QApplication& app_ = GuiApp();
    VelqsimProcess sim_;
    QTemporaryDir dir_;
    std::string tables_;
    std::unique_ptr<TFormVelquote> form_;
};

TEST_F(DetachTest, DetachedTableShowsLiveValuesAndComesBackOnceWhenClosed) {
    TFormVelquote& form = *form_;
    form.activateWindow();
    // Detaching is offered only once the service has set _DetachPush, so the test waits for it
    // before opening the menu.
    ASSERT_TRUE(SpinUntil([&] { return form.TableSide().DetachOffered(); }, 5000))
        << "velqsim sets _DetachPush";

    // The tab menu offers detaching, with its hint.
    auto* strip = form.findChild<QTabBar*>(QStringLiteral("TabControl1"));
    ASSERT_NE(strip, nullptr);
    const int tab = TrovaTab(form.Tabs(), "Mia", TTabKind::ttPush);
    ASSERT_GE(tab, 0);
    // The context-menu signal is emitted directly at the centre of the Mia tab, which opens the
    // strip's menu without a mouse event.
    emit strip->customContextMenuRequested(strip->tabRect(tab).center());
    QAction* detach = MenuAction(form, QStringLiteral("&Sgancia questa pagina"));
    ASSERT_NE(detach, nullptr);
    EXPECT_TRUE(detach->isVisible());
    EXPECT_EQ(detach->statusTip(),
              QStringLiteral("Visualizza il contenuto in una finestra separata e indipendente."));
    // trigger detaches at once: the window, its title, its rows and the tab's removal are all
    // checked with no spin.
    detach->trigger();

    ASSERT_EQ(form.TableSide().PushForms().size(), 1u);
    TFormPush& push = *form.TableSide().PushForms().front();
    EXPECT_EQ(push.windowTitle(), QStringLiteral("Mia"));
    ASSERT_EQ(push.Controller().Rows().size(), static_cast<int>(kRows.size()));
    EXPECT_EQ(TabsNamed(form, "Mia"), 0) << "the tab is gone";
    EXPECT_EQ(form.TableSide().Tables()->TableName(), "Zeta") << "the strip shows the next table";
    // The lookup by name ignores letter case: "MIA" finds the window of "Mia".
    EXPECT_EQ(form.TableSide().FindPushForm("MIA"), &push);
    EXPECT_EQ(form.TableSide().PushCommandTarget(), &push);

    // The window's rows join the active set and fill with live values.
    const int price = form.TableSide().Catalogue().IndexOf("CO_PREZZO");
    ASSERT_GE(price, 0);
    // The loop is true only when every row of the window has a non-empty price cell, so a single
    // row that never gets a quote makes the 15 s wait fail.
    auto all_priced = [&] {
        for (int r = 0; r < push.Controller().Rows().size(); ++r)
            if (push.Controller().Rows().at(r).Cell(price).empty())
                return false;
        return true;
    };
    ASSERT_TRUE(SpinUntil(all_priced, 15000));
    const auto& active = form.ActiveSet().State().active_set;
    // The index code is in the active set only through the detached window, because Zeta, now
    // shown, holds just 11_ALCOF.
    EXPECT_NE(std::find(active.begin(), active.end(), "90_VX1IDX"), active.end());

    // Its table menu acts on its table and does not offer detaching again.
    emit push.contextMenuRequested(&push, QPoint(10, 10));
    // The same detach action is reused by the window's menu and hidden there, so it is checked
    // through the pointer taken from the strip's menu.
    EXPECT_FALSE(detach->isVisible());
    QAction* rename = MenuAction(form, QStringLiteral("&Rinomina tabella"));
    ASSERT_NE(rename, nullptr);
    EXPECT_TRUE(rename->isEnabled());

    // Closing gives the table back to the strip, once.
    push.Controller().SetModified();
    push.close();
    // The window leaves PushForms only after its close is processed, hence the wait.
    ASSERT_TRUE(SpinUntil([&] { return form.TableSide().PushForms().empty(); }, 2000));
    EXPECT_EQ(TabsNamed(form, "Mia"), 1);
    // ReturnTableTab refuses when a tab of that name exists in any letter case, so a second call
    // never adds a duplicate; the count stays 1.
    EXPECT_FALSE(form.TableSide().ReturnTableTab("MIA"))
        << "a tab of that name, in any case, exists";
    EXPECT_EQ(TabsNamed(form, "Mia"), 1);
    EXPECT_EQ(form.TableSide().PushCommandTarget(), nullptr);
    const TableLoadResult saved = LoadTableFile(tables_ + "/Mia.tbx");
    ASSERT_EQ(saved.status, TableLoadStatus::Loaded);
    EXPECT_EQ(saved.doc.instruments, kRows);
}

TEST_F(DetachTest, DeletingFromTheMenuOfADetachedWindowClosesItWithoutATab) {
    TFormVelquote& form = *form_;
    // The window is detached directly, skipping the menu steps already covered by the previous
    // test.
    TFormPush* push = form.TableSide().DetachTable("Mia");
    ASSERT_NE(push, nullptr);
    // QPointer turns null when the window is deleted, which is how 525 tells that deleting the
    // table also closed and destroyed the window.
    QPointer<TFormPush> watch(push);
    emit push->contextMenuRequested(push, QPoint(10, 10));
    QAction* remove = MenuAction(form, QStringLiteral("&Elimina tabella"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    // The confirmation is searched only under the detached window, so a box parented to the main
    // form would not be found.
    QMessageBox* box = push->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr) << "the question belongs to the detached window";
    EXPECT_EQ(box->text(), QStringLiteral("Eliminare la tabella \"Mia\" ?"));
    box->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(SpinUntil([&] { return watch.isNull(); }, 2000));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tables_ + "/Mia.tbx")));
    EXPECT_EQ(TabsNamed(form, "Mia"), 0);
    EXPECT_EQ(form.TableSide().Tables()->TableName(), "Zeta") << "the main table was not touched";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(tables_ + "/Zeta.tbx")));
}

} // namespace
} // namespace velq::testing
