// "&Gestione contenuti..." from the workspace (offscreen): nothing on a locked terminal, a
// window-modal dialog otherwise, and what it chose opened after it has closed: a table's tab
// selected, a renamed table's tab renamed, the page shown remembered for the next time.
#include "../e2e/gui_app.h"
#include "frame/ui/tab_strip.h"
#include "scenarios/ui/content_dialog.h"
#include "scenarios/ui/scenario_workspace.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/qt_ports.h"
#include "service/service_session.h"

#include <QAction>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velq::testing {
namespace {
namespace fs = std::filesystem;

// A session host with nothing overridden, present only so that the session has one to refer to.
class NoHost : public SessionHost {};

class FakeMain final : public MainWindowPort {
public:
    // session_ is built from dispatcher_, servers_ and host_, which works only because they are
    // declared above it; members initialise in declaration order, so moving session_ up would hand
    // it unbuilt objects.
    FakeMain()
        : file_(QStringLiteral("File"), &window_), strip_(&window_),
          session_(MakeQtSessionPorts(), dispatcher_, servers_, host_, nullptr) {}
    QWidget* Window() override { return &window_; }
    // Every slot answers with the same File menu, which is where the test looks for the
    // workspace's action.
    QMenu* Menu(MenuSlot) override { return &file_; }
    TabStrip& Strip() override { return strip_; }
    const ServiceSession& Session() const override { return session_; }
    std::string UserDir() const override { return user_dir; }
    // One flag drives both the lock and whether saves are allowed.
    bool Locked() const override { return locked; }
    bool SavesAllowed() const override { return !locked; }
    void RegisterCommand(Command, QAction*) override {}
    QAction* CommandAction(Command) const override { return nullptr; }
    void UpdateCommands() override {}
    void AddCodeSource(CodeInterest, CodeSource) override {}
    void ResetActiveSet(bool) override {}
    void StatusMessage(const std::string&, bool) override {}
    void ShowException(const std::string&) override {}
    void ShowDocumentTitle(const std::string&) override {}

    // The test sets this before the workspace is told of the user folders.
    std::string user_dir;
    bool locked = false;

private:
    QMainWindow window_;
    QMenu file_;
    TabStrip strip_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    NoHost host_;
    ServiceSession session_;
};

// A single test walks the whole command: refusal while locked, window modality, a refused and an
// accepted rename, the deferred open and the remembered page.
TEST(ContentCommand, OpensWindowModalAndActsAfterTheDialogCloses) {
    GuiApp();
    // The process id keeps concurrent runs from sharing a folder, and the folder is wiped first in
    // case an earlier run left it behind.
    const fs::path dir = fs::temp_directory_path() / ("velq_ccmd_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "user" / "tabelle");
    // Two table files give the Tabelle page two rows, sorted so that row 1 is Titoli.
    for (const char* t : {"Titoli", "Indici"})
        std::ofstream(dir / "user" / "tabelle" / (std::string(t) + ".tbx")) << "<x/>";

    FakeMain main;
    main.user_dir = (dir / "user").string();
    // Matching push tabs give a rename in the dialog a tab to rename and an open a tab to select.
    for (const char* t : {"Titoli", "Indici"})
        main.Strip().Add(TTab{TTabKind::ttPush, t, {}, -1});
    ScenarioWorkspace::Setup setup;
    setup.prog_dir = (dir / "prog").string();
    setup.work_dir = (dir / "work").string();
    ScenarioWorkspace workspace(main, std::move(setup));
    workspace.UserFoldersKnown(main.user_dir);
    ASSERT_NE(workspace.ContentAction(), nullptr);
    EXPECT_TRUE(main.Menu(MenuSlot::File)->actions().contains(workspace.ContentAction()));

    // While the terminal is locked, the action opens no dialog at all.
    main.locked = true;
    workspace.ContentAction()->trigger();
    EXPECT_EQ(main.Window()->findChild<ContentDialog*>(), nullptr);

    main.locked = false;
    workspace.ContentAction()->trigger();
    auto* dialog = main.Window()->findChild<ContentDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->ShowPage(ContentPage::Tabelle);
    QListWidget* list = dialog->List(ContentPage::Tabelle);
    ASSERT_EQ(list->count(), 2);
    // The table shown cannot be renamed here: its grid would save it back under the old name.
    main.Strip().Select(main.Strip().Find("Titoli", TTabKind::ttPush));
    // With Titoli's tab current, renaming its row is refused with a box; after OK the row reads
    // Titoli again and the file is untouched.
    list->item(1)->setText(QStringLiteral("Azioni"));
    auto* refused = dialog->findChild<QMessageBox*>();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text(), QString::fromUtf8("La tabella \"Titoli\" è aperta: usare i comandi del menu Tabella."));
    refused->button(QMessageBox::Ok)->click();
    // Posted deletes are flushed so the closed box is really gone before later lookups.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Titoli"));
    EXPECT_TRUE(fs::exists(dir / "user" / "tabelle" / "Titoli.tbx"));

    // Once another tab is current, the same rename goes through and the tab itself takes the new
    // name in place.
    main.Strip().Select(main.Strip().Find("Indici", TTabKind::ttPush));
    list->item(1)->setText(QStringLiteral("Azioni")); // Titoli renamed in place
    EXPECT_GE(main.Strip().Find("Azioni", TTabKind::ttPush), 0);
    EXPECT_LT(main.Strip().Find("Titoli", TTabKind::ttPush), 0);

    list->setCurrentRow(1); // Azioni, renamed in place
    // Indici is made current so that a later switch to Azioni can only come from the dialog's
    // choice.
    main.Strip().Select(main.Strip().Find("Indici", TTabKind::ttPush));
    dialog->ApriButton()->click();
    // The tab is selected once the dialog has gone, not from inside it.
    EXPECT_EQ(main.Strip().CurrentTab()->Name, "Indici");
    // Running the queued events lets the dialog finish and be deleted; only then is the chosen
    // table's tab selected.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.Strip().CurrentTab()->Name, "Azioni");
    EXPECT_EQ(main.Window()->findChild<ContentDialog*>(), nullptr);

    workspace.ContentAction()->trigger(); // opens on the page shown last
    dialog = main.Window()->findChild<ContentDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Page(), ContentPage::Tabelle);
    // Reject closes the dialog without choosing anything.
    dialog->reject();
    fs::remove_all(dir);
}

} // namespace
} // namespace velq::testing
