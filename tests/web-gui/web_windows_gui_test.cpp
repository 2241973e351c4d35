// Web windows and the "Titoli" page in a real browser over velqsim's web role (in process): a
// detail page per code that hands instruments, charts and other detail pages back and prints;
// web windows through a scenario; the auto-selection page's "vlq://" answers and its
// verify-then-close; proxy credentials asked without blocking and forgotten when refused.
#include "../e2e/gui_app.h"
#include "base/ascii.h"
#include "frame/ui/tab_strip.h"
#include "page_eval.h"
#include "service/access_server_list.h"
#include "service/dispatcher.h"
#include "service/qt_ports.h"
#include "service/service_session.h"
#include "shell/ui/auto_selection_page_on_web.h"
#include "spin_until.h"
#include "tables/ui/table_properties_dialog.h"
#include "universe.h"
#include "web/page_addresses.h"
#include "web/ui/auto_selection_view.h"
#include "web/ui/form_web.h"
#include "web/ui/proxy_credentials.h"
#include "web/ui/web_window_kind.h"
#include "web/ui/web_workspace.h"
#include "web_server.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace velq {
namespace {

using testing::Eval;

using testing::SpinUntil;

// An empty SessionHost subclass, so the session below has a host object to be built with.
class NoHost : public SessionHost {};

// Gives the workspace a main window of its own: a real QMainWindow, menu, tab strip and session,
// while the other queries return fixed values (no user dir, unlocked, saves allowed) and the
// notifications do nothing.
class FakeMain final : public MainWindowPort {
public:
    // Members are built in declaration order, so window_ exists before the menu and strip take it
    // as parent, and dispatcher_, servers_ and host_ exist before session_ takes them; moving
    // session_ above them would hand it unbuilt objects.
    FakeMain()
        : menu_(QStringLiteral("Grafici"), &window_), strip_(&window_),
          session_(MakeQtSessionPorts(), dispatcher_, servers_, host_, nullptr) {}
    QWidget* Window() override { return &window_; }
    QMenu* Menu(MenuSlot) override { return &menu_; }
    TabStrip& Strip() override { return strip_; }
    const ServiceSession& Session() const override { return session_; }
    std::string UserDir() const override { return {}; }
    bool Locked() const override { return false; }
    bool SavesAllowed() const override { return true; }
    void RegisterCommand(Command, QAction*) override {}
    QAction* CommandAction(Command) const override { return nullptr; }
    void UpdateCommands() override {}
    void AddCodeSource(CodeInterest, CodeSource) override {}
    void ResetActiveSet(bool) override {}
    void StatusMessage(const std::string&, bool) override {}
    void ShowException(const std::string&) override {}
    void ShowDocumentTitle(const std::string&) override {}

private:
    QMainWindow window_;
    QMenu menu_;
    TabStrip strip_;
    TDispatcher dispatcher_;
    TListaAccessServers servers_;
    NoHost host_;
    ServiceSession session_;
};

// The program's macros as far as these pages need them.
std::string Expand(std::string_view url, bool secrets) {
    // Only these three macros are replaced. With secrets false the session and profile macros
    // become empty, while $(LANG) is IT either way; any other $(...) text stays as it is. The
    // detail test later finds the session value in the window's address.
    std::string out = ReplaceAll(std::string(url), "$(QZSID)", secrets ? "VkxRU0lN" : "");
    out = ReplaceAll(std::move(out), "$(PRIVPROF)", secrets ? "cHJpdg%3D%3D" : "");
    return ReplaceAll(std::move(out), "$(LANG)", "IT");
}

class WebWindowsGui : public ::testing::Test {
protected:
    // GuiApp comes first so widgets and pages have an application; the server listens on port 0
    // and its address is read only after that, so base_ and every callback returning it depend on
    // Listen succeeding.
    void SetUp() override {
        testing::GuiApp();
        ASSERT_TRUE(server_.Listen(0, nullptr));
        base_ = server_.Base();
        WebWorkspace::Setup setup;
        // Engine data goes under the temporary dir_, which is removed with the fixture.
        setup.context.data_dir = dir_.path() + "/web";
        setup.context.version_tag = QStringLiteral(" VelqApp 1.0");
        setup.context.expand = Expand;
        setup.web_data_server = [this] { return base_; };
        // Two destinations, so the "Aggiungi a tabella" menu gets two items and index 1 is
        // "Altra".
        setup.destinations = [] { return std::vector<std::string>{"Mia", "Altra"}; };
        // These callbacks only record what they receive, so the tests can check what a page handed
        // back.
        setup.add_to_table = [this](const std::string& table,
                                    const std::vector<std::pair<std::string, std::string>>& l) {
            added_table_ = table;
            added_ = l;
        };
        setup.open_chart = [this](const std::string& code, const std::string&) {
            charts_.push_back(code);
        };
        web_ = std::make_unique<WebWorkspace>(main_, std::move(setup));
        // The simulator's base is added to the workspace's origins; every page these tests load
        // comes from it.
        web_->Context().Origins().AddUrl(base_ + "/");
    }
    // The workspace and its windows go before the fixture's other members, while main_ and the
    // server still exist.
    void TearDown() override { web_.reset(); }

    QWebEnginePage* Page(TFormWeb* w) { return w->View()->page(); }
    // A page counts as loaded once the 'codice' element has text; the script gives '' while the
    // element is missing. Each poll is a full Eval, so one check can itself wait up to 60 s.
    bool Loaded(TFormWeb* w) {
        return SpinUntil(
            [&] {
                return !Eval(Page(w), "document.getElementById('codice') ? "
                                      "document.getElementById('codice').textContent"
                                      " : ''")
                            .isEmpty();
            },
            60000);
    }

    // Shared with server_ by pointer: a test sets a fault here (web_fail) and the running server
    // sees it.
    sim::FaultSettings faults_;
    sim::Universe universe_ = sim::BuildUniverse(1);
    // Declared after faults_ and universe_, whose addresses it takes.
    sim::WebServer server_{&faults_, &universe_};
    std::string base_;
    // Holds the engine's data directory and the printed PDF.
    QTemporaryDir dir_;
    FakeMain main_;
    std::unique_ptr<WebWorkspace> web_;
    // Filled by the add_to_table and open_chart callbacks set up in SetUp.
    std::string added_table_;
    std::vector<std::pair<std::string, std::string>> added_;
    std::vector<std::string> charts_;
};

TEST_F(WebWindowsGui, DetailPageOneWindowPerCodeHandsBackAndPrints) {
    const sim::Instrument& in = universe_.instruments.front();
    // One detail window per code: the code is checked, a lower-case copy of it finds the same
    // window, and a code with a space or line break is refused with nullptr.
    TFormWeb* w = web_->ApriSchedaDettaglio(in.code, in.name);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Loaded(w)) << "the page took the session id and the code";
    EXPECT_EQ(Eval(Page(w), "document.getElementById('codice').textContent").toStdString(),
              in.code);
    // Expand runs with secrets, so the session macro's value ends up in the eid parameter of the
    // loaded address.
    EXPECT_NE(w->View()->url().toString().indexOf("eid=VkxRU0lN"), -1);
    EXPECT_EQ(web_->ApriSchedaDettaglio(ToLowerAscii(in.code), in.name), w);
    EXPECT_EQ(web_->Windows().size(), 1u);
    EXPECT_EQ(web_->ApriSchedaDettaglio("A B\r\nX", "x"), nullptr) << "not a code";

    // The click must wait for window.__velqHandBack; a click made before the watch exists would
    // not be reported.
    ASSERT_TRUE(
        SpinUntil([&] { return Eval(Page(w), "String(window.__velqHandBack)") == "true"; }, 10000))
        << "the hand-back watch is in place";
    int handed = 0;
    // Counts handedBack signals; the click below must raise exactly one before the menu is looked
    // for.
    QObject::connect(w, &TFormWeb::handedBack, [&](const HandBack&, const QPoint&) { ++handed; });
    // "Aggiungi a tabella": the menu lists the destinations, an item adds the pair.
    Page(w)->runJavaScript(QStringLiteral("document.getElementById('aggiungi').click()"));
    ASSERT_TRUE(SpinUntil([&] { return handed == 1; }, 10000));
    // The menu appears without blocking, so it is looked up by object name under the main window
    // until it exists.
    QMenu* menu = nullptr;
    ASSERT_TRUE(SpinUntil(
        [&] {
            menu = main_.Window()->findChild<QMenu*>(QStringLiteral("MenuAggiungiATabella"));
            return menu != nullptr;
        },
        10000));
    ASSERT_EQ(menu->actions().size(), 2);
    // Triggering the second item picks "Altra" and passes the page's one code/name pair to
    // add_to_table.
    menu->actions().at(1)->trigger();
    menu->close();
    EXPECT_EQ(added_table_, "Altra");
    ASSERT_EQ(added_.size(), 1u);
    EXPECT_EQ(added_[0].first, in.code);
    EXPECT_EQ(added_[0].second, in.name);

    // "trick" opens the chart; a detail link opens the other code's own window.
    Page(w)->runJavaScript(QStringLiteral("document.getElementById('grafico').click()"));
    ASSERT_TRUE(SpinUntil([&] { return !charts_.empty(); }, 10000));
    EXPECT_EQ(charts_.front(), in.code);
    Page(w)->runJavaScript(QStringLiteral("document.getElementById('altro').click()"));
    // The other window must finish loading and show a different code from this one.
    ASSERT_TRUE(SpinUntil([&] { return web_->Windows().size() == 2u; }, 10000));
    TFormWeb* other = web_->Windows().back();
    ASSERT_TRUE(Loaded(other));
    EXPECT_NE(Eval(Page(other), "document.getElementById('codice').textContent").toStdString(),
              in.code);
    EXPECT_EQ(web_->Windows().size(), 2u) << "the link itself was not followed";
    EXPECT_FALSE(w->Watch().Deadline()) << "a cancelled hand-back is no failed load to retry";

    // "&Stampa": a dialog opened without blocking, then the page into the chosen file.
    w->Stampa();
    auto* print = w->findChild<QPrintDialog*>(QStringLiteral("PrintDialog"));
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isVisible());
    const QString pdf = dir_.path() + "/scheda.pdf";
    // Printing goes to a PDF in dir_, so the result can be checked on disk: printed reports
    // success, and a file over 1000 bytes shows content was written.
    print->printer()->setOutputFormat(QPrinter::PdfFormat);
    print->printer()->setOutputFileName(pdf);
    bool printed = false, ok = false;
    QObject::connect(w, &TFormWeb::printed, [&](bool result) {
        printed = true;
        ok = result;
    });
    print->done(QDialog::Accepted); // as chosen above (accept() reads the dialog's own fields)
    ASSERT_TRUE(SpinUntil([&] { return printed; }, 60000));
    EXPECT_TRUE(ok);
    EXPECT_GT(QFile(pdf).size(), 1000);
}

TEST_F(WebWindowsGui, WebWindowsGoThroughAScenario) {
    const std::string page = base_ + "/news/index.html";
    // A tab-capable window and a document window over the same news page; saving gives one
    // element, with name, URI and becomeTabSheet "True".
    TFormWeb* tab_window = web_->ApriFinestraWeb("Notizie", page, 300, 400, true, page);
    ASSERT_NE(tab_window, nullptr);
    TFormWeb* doc = web_->ApriDocumento("Documento", page);
    ASSERT_NE(doc, nullptr);
    WebFormKind kind(*web_);
    WindowKind::Elements saved;
    kind.Save([&](WindowKind::Elements e) { saved = std::move(e); });
    ASSERT_EQ(saved.size(), 1u) << "document windows are not saved";
    EXPECT_EQ(saved[0].VarOr("name", ""), "Notizie");
    EXPECT_EQ(saved[0].VarOr("URI", ""), page);
    EXPECT_EQ(saved[0].VarOr("becomeTabSheet", ""), "True");

    // CloseAll brings the count from two to one, and the saved window stays on as a ttWeb tab
    // named Notizie.
    kind.CloseAll();
    ASSERT_TRUE(SpinUntil([&] { return web_->Windows().size() == 1u; }, 5000));
    EXPECT_GE(main_.Strip().Find("Notizie", TTabKind::ttWeb), 0) << "a closed window is a tab";
    RestoreContext context;
    // Restoring the saved element gives no messages, makes two windows again and removes the tab
    // it replaced.
    for (const ScenarioElement& e : saved)
        kind.Restore(e, context);
    EXPECT_TRUE(context.messages.empty());
    ASSERT_EQ(web_->Windows().size(), 2u);
    EXPECT_EQ(main_.Strip().Find("Notizie", TTabKind::ttWeb), -1) << "the tab became the window";

    // What a file may not bring: another scheme, a bad boolean.
    struct Case {
        const char* name;
        const char* uri;
        const char* become;
    };
    // Each bad element is refused with exactly one message and opens no window: a file scheme, a
    // javascript scheme, and a becomeTabSheet that is no boolean.
    for (const Case& c : {Case{"local file", "file:///etc/passwd", "True"},
                          Case{"script", "javascript:alert(1)", "False"},
                          Case{"boolean", "http://127.0.0.1/x", "forse"}}) {
        SCOPED_TRACE(c.name);
        ScenarioElement e;
        e.kind = "WebForm";
        e.SetVar("name", "X");
        e.SetVar("URI", c.uri);
        e.SetVar("becomeTabSheet", c.become);
        RestoreContext bad;
        kind.Restore(e, bad);
        EXPECT_EQ(bad.messages.size(), 1u);
        EXPECT_EQ(web_->Windows().size(), 2u);
    }
    // The text is read leniently. True and false are read as words, numbers by zero or not ("2" is
    // true), and empty text gives no value. An element without the variable counts as true.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::optional<bool>>>{
             {"True", true}, {"false", false}, {"0", false}, {"2", true}, {"", std::nullopt}}) {
        ScenarioElement e;
        e.SetVar("becomeTabSheet", text);
        EXPECT_EQ(ReadBecomeTabSheet(e), expected) << text;
    }
    EXPECT_EQ(ReadBecomeTabSheet(ScenarioElement{}), true) << "absent";
}

TEST_F(WebWindowsGui, TitoliPageAnswersDecideTheCriterionAndOkVerifiesFirst) {
    const ColumnCatalogue catalogue;
    TablePropertiesDialog::Input input;
    input.max_instruments = 50;
    // The dialog gets its auto-selection page from the workspace, so the real view and flow are in
    // play.
    input.auto_selection = [this](const std::string& criterion, long long max, QWidget* parent) {
        return new AutoSelectionPageOnWeb(web_->MakeAutoSelectionView(criterion, max, parent));
    };
    auto* dialog = new TablePropertiesDialog(catalogue, input, main_.Window());
    // The dialog deletes itself on close. Its outcome reaches result through finished; result
    // starts at -1 so the final wait can tell when it came.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    int result = -1;
    QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
    dialog->open();
    auto* view = qobject_cast<AutoSelectionView*>(dialog->SelectionPage()->Widget());
    ASSERT_NE(view, nullptr);
    // The address carries the maximum (mr=50) and, with no criterion yet, no esc parameter.
    ASSERT_TRUE(SpinUntil([&] { return dialog->Flow().PageUp(); }, 60000));
    EXPECT_NE(view->url().toString().indexOf("&mr=50"), -1);
    EXPECT_EQ(view->url().toString().indexOf("esc="), -1) << "no criterion yet";
    QWebEnginePage* page = view->page();
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("CheckAutoInsert"));
    // Unticked, the page is masked. Ticking the box unmasks it, but OK stays disallowed because
    // there is still no criterion.
    ASSERT_TRUE(SpinUntil([&] { return Eval(page, "String(window.masked)") == "true"; }, 10000))
        << "unticked: masked";
    box->setChecked(true);
    ASSERT_TRUE(SpinUntil([&] { return Eval(page, "String(window.masked)") == "false"; }, 10000));
    EXPECT_FALSE(dialog->OkAllowed());

    // Answers as the page writes them: decoded once, one trailing "/" gone.
    page->runJavaScript(QStringLiteral("location.href='vlq://7|=TXT%3DA%25B/'"));
    ASSERT_TRUE(SpinUntil([&] { return dialog->Flow().Criterion() == "TXT=A%B"; }, 10000));
    EXPECT_EQ(dialog->Flow().Count(), 7);
    EXPECT_TRUE(dialog->OkAllowed());
    // %0D decodes to a CR, so the answer is refused: the message label shows and the previous
    // criterion stays.
    page->runJavaScript(QStringLiteral("location.href='vlq://1|=A%0DSENDSMTP'"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("LabelEsitoSelezione"));
    ASSERT_TRUE(SpinUntil([&] { return message->isVisible(); }, 10000));
    EXPECT_EQ(dialog->Flow().Criterion(), "TXT=A%B") << "a control byte is refused";
    // 9999 is taken as the count, but it is over the maximum of 50, so OK is disallowed.
    page->runJavaScript(QStringLiteral("location.href='vlq://9999|=MKT%3D11'"));
    ASSERT_TRUE(SpinUntil([&] { return dialog->Flow().Count() == 9999; }, 10000));
    EXPECT_FALSE(dialog->OkAllowed()) << "over the maximum";

    // OK asks the page to verify the form's selection and closes on its answer.
    const sim::Instrument& in = universe_.instruments.front();
    // Eval waits for the script to finish, so the form holds market 11 and the first instrument's
    // symbol before OK is pressed.
    Eval(page, QStringLiteral("document.getElementById('mkt').value='11';"
                              "document.getElementById('txt').value='%1'; 'ok'")
                   .arg(QString::fromStdString(in.symbol)));
    // Right after accept() the flow is in Verifying; finished fires later, from the page's answer,
    // and the wait on result catches it.
    dialog->accept();
    EXPECT_EQ(dialog->Flow().Current(), AutoSelectionFlow::State::Verifying);
    ASSERT_TRUE(SpinUntil([&] { return result >= 0; }, 20000));
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_F(WebWindowsGui, TitoliPageUnreachableStillLetsTheBoxUntick) {
    // The simulator fails the auto-selection path, so the page never comes up.
    faults_.web_fail = "/Watchlist/AutoSelection.aspx";
    const ColumnCatalogue catalogue;
    TablePropertiesDialog::Input input;
    // An existing subset ticks the box; the address built for it carries the criterion encoded in
    // esc and the maximum in mr.
    input.subsets = {"=MKT=11"};
    input.auto_selection = [this](const std::string& criterion, long long max, QWidget* parent) {
        return new AutoSelectionPageOnWeb(web_->MakeAutoSelectionView(criterion, max, parent));
    };
    TablePropertiesDialog dialog(catalogue, input, main_.Window());
    dialog.show();
    EXPECT_NE(web_->AutoSelectionAddress("MKT=11", 5000).find("&esc=MKT%3D11&mr=5000"),
              std::string::npos);
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("LabelEsitoSelezione"));
    // The failure shows in the message label, and PageUp stays false.
    ASSERT_TRUE(SpinUntil([&] { return message->isVisible(); }, 60000));
    EXPECT_FALSE(dialog.Flow().PageUp());
    auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("CheckAutoInsert"));
    EXPECT_TRUE(box->isChecked());
    // Without the page the box can still be unticked, and OK then closes at once with no subsets.
    box->setChecked(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Subsets().empty());
}

TEST(ProxyCredentialsGui, AskedWithoutBlockingKeptInMemoryForgottenWhenRefused) {
    testing::GuiApp();
    QMainWindow window;
    ProxyCredentials proxy(&window, nullptr);
    QAuthenticator auth;
    // With nothing known for the proxy, Answer returns false and opens a login dialog parented to
    // the window, without waiting for it.
    EXPECT_FALSE(proxy.Answer(nullptr, "proxy:3128", &auth)) << "nothing known: the load fails";
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("ProxyLoginDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // A second request for the same proxy while the dialog is open adds no other dialog.
    EXPECT_FALSE(proxy.Answer(nullptr, "proxy:3128", &auth));
    EXPECT_EQ(window.findChildren<QDialog*>().size(), 1) << "one question per proxy";
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("ProxyPassword"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    dialog->findChild<QLineEdit*>(QStringLiteral("ProxyUser"))->setText("mario");
    password->setText("segreta");
    // Accepting stores the pair for that proxy in memory, so Known turns true.
    dialog->accept();
    ASSERT_TRUE(proxy.Known("proxy:3128"));

    QAuthenticator filled;
    // The next request is filled from what was stored.
    EXPECT_TRUE(proxy.Answer(nullptr, "proxy:3128", &filled));
    EXPECT_EQ(filled.user(), "mario");
    EXPECT_EQ(filled.password(), "segreta");
    // Asked again at once: the proxy refused them; they go and the user is asked again.
    QAuthenticator again;
    // The authenticator stays empty, the pair is no longer Known, and a new question is open for
    // the proxy.
    EXPECT_FALSE(proxy.Answer(nullptr, "proxy:3128", &again));
    EXPECT_TRUE(again.user().isEmpty());
    EXPECT_FALSE(proxy.Known("proxy:3128"));
    EXPECT_TRUE(proxy.Asking("proxy:3128"));
}

} // namespace
} // namespace velq
