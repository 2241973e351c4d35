// Web windows and the "Titoli" page against velqsim's web role: an instrument's detail page
// (one window per code) adds its instrument to a table, opens another instrument's detail page
// and prints; a saved scenario brings web and depth windows back; the auto-selection page's
// "vlq://" answers decide the table's criterion, and the dialog still closes when the page
// cannot be reached.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "../web-gui/page_eval.h"
#include "depth/ui/depth_workspace.h"
#include "scenarios/ui/scenario_workspace.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_controller.h"
#include "tables/ui/table_properties_dialog.h"
#include "tables/ui/table_workspace.h"
#include "web/ui/form_web.h"
#include "web/ui/web_page_bridge.h"
#include "web/ui/web_workspace.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

using testing::Eval;

QString Eval(TFormWeb* w, const QString& script) {
    return testing::Eval(w->View()->page(), script);
}

QMenu* AddMenu(TFormVelquote& form) {
    QMenu* menu = nullptr;
    SpinUntil(
        [&] {
            menu = form.findChild<QMenu*>(QStringLiteral("MenuAggiungiATabella"));
            return menu != nullptr && menu->isVisible();
        },
        10000);
    return menu;
}

class WebWindowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.Ready());
        ASSERT_GT(sim_.WebPort(), 0);
        ASSERT_TRUE(WriteSimSettings(dir_.path(), sim_.AccessPort()));
        ASSERT_TRUE(WriteDemoTable(dir_.path(), "Mia", {{"11_ALVER", "Banca Alver"}}));
        TFormVelquote::Options o;
        std::string why;
        ASSERT_TRUE(DemoOptions(dir_.path(), "/nonexistent/", o, why)) << why;
        work_dir_ = QString::fromStdString(o.folders.work_dir);
        form_ = std::make_unique<TFormVelquote>(std::move(o));
        form_->Start();
        ASSERT_TRUE(SpinUntil(
            [&] {
                TableController* t = form_->TableSide().Tables();
                return t && t->TableName() == "Mia";
            },
            30000));
    }
    TableController& Table() { return *form_->TableSide().Tables(); }

    // No banner: its ticker animates without end, which keeps a client drawn in software busy.
    VelqsimProcess sim_{{"--web-port", "0", "--control-port", "0", "--fault", "no-banner"}};
    QTemporaryDir dir_;
    QString work_dir_;
    std::unique_ptr<TFormVelquote> form_;
};

TEST_F(WebWindowsEndToEnd, DetailPageAddsToATablePrintsAndComesBackWithTheScenario) {
    WebWorkspace& web = form_->WebSide();
    TFormWeb* w = web.ApriSchedaDettaglio("11_ALCOF", "Alcofer Energia");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Alcofer Energia - Velquote"));
    // The session's id went into the listed address, the code in Base64.
    ASSERT_TRUE(SpinUntil(
        [&] {
            return Eval(w, "document.getElementById('codice')?.textContent || ''") == "11_ALCOF";
        },
        60000))
        << w->View()->url().toString().toStdString() << " "
        << Eval(w, "document.body ? document.body.textContent : ''").toStdString();
    EXPECT_TRUE(
        SpinUntil([&] { return Eval(w, "String(window.records.length)").toInt() > 0; }, 30000))
        << "the live area gets its code's records through external";
    EXPECT_EQ(web.ApriSchedaDettaglio("11_alcof", "Alcofer Energia"), w) << "one window per code";
    EXPECT_EQ(web.Windows().size(), 1u);

    // "Aggiungi a tabella" on the page: the menu lists the table; choosing it adds the row.
    w->View()->page()->runJavaScript(QStringLiteral("document.getElementById('aggiungi').click()"));
    QMenu* menu = AddMenu(*form_);
    ASSERT_NE(menu, nullptr);
    QAction* mia = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Mia")
            mia = a;
    ASSERT_NE(mia, nullptr);
    mia->trigger();
    menu->close();
    EXPECT_TRUE(Table().Rows().Contains("11_ALCOF"));
    EXPECT_TRUE(Table().Rows().Contains("11_ALVER"));

    // A detail link of the page opens the other instrument's own window.
    w->View()->page()->runJavaScript(QStringLiteral("document.getElementById('altro').click()"));
    ASSERT_TRUE(SpinUntil([&] { return web.Windows().size() == 2u; }, 10000));
    TFormWeb* other = web.Windows().back();
    EXPECT_NE(other->CurrentUrl().find("/Instrument/scheda.aspx"), std::string::npos);

    // "&Stampa": the dialog opens without blocking, the page goes to the chosen printer.
    w->Stampa();
    auto* print = w->findChild<QPrintDialog*>(QStringLiteral("PrintDialog"));
    ASSERT_NE(print, nullptr);
    const QString pdf = dir_.path() + "/scheda.pdf";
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

    // A depth window and the two web windows come back with the scenario.
    ASSERT_TRUE(SpinUntil([&] { return QFile::exists(work_dir_ + "/profondita.html"); }, 20000));
    ASSERT_NE(
        form_->DepthSide().ApriProfondita("11_ALCOF", "Alcofer Energia", 10, '1', "IT0000000001"),
        nullptr);
    bool saved = false;
    form_->ScenarioSide().SalvaScenario("prova", [&](bool good, const std::string& error) {
        saved = true;
        EXPECT_TRUE(good) << error;
    });
    ASSERT_TRUE(SpinUntil([&] { return saved; }, 10000));
    const QString file = dir_.path() + "/demo/scenari/prova.scx";
    QFile scx(file);
    ASSERT_TRUE(scx.open(QIODevice::ReadOnly));
    const QByteArray text = scx.readAll();
    EXPECT_TRUE(text.contains("WebForm") && text.contains("Book")) << text.constData();
    EXPECT_FALSE(text.contains("eid=VkxR")) << "no session id in the file";
    EXPECT_LT(text.indexOf("<Book"), text.indexOf("<WebForm"));

    for (TFormWeb* window : web.Windows())
        delete window;
    for (TFormProfonditaHTML* window : form_->DepthSide().Windows())
        delete window;
    bool loaded = false;
    form_->ScenarioSide().CaricaScenario(file.toStdString(), false,
                                         [&](bool good, const std::string& error) {
                                             loaded = true;
                                             EXPECT_TRUE(good) << error;
                                         });
    ASSERT_TRUE(SpinUntil([&] { return loaded; }, 10000));
    ASSERT_EQ(web.Windows().size(), 2u);
    EXPECT_EQ(web.Windows().front()->Name(), "Alcofer Energia");
    EXPECT_FALSE(web.Windows().front()->BecomeTab());
    ASSERT_EQ(form_->DepthSide().Windows().size(), 1u);
    const DepthPage& book = form_->DepthSide().Windows().front()->Page();
    EXPECT_EQ(book.Code(), "11_ALCOF");
    EXPECT_TRUE(book.Locked());
    EXPECT_EQ(book.LevelCount(), 10);
}

TEST_F(WebWindowsEndToEnd, TitoliPageAnswersDecideTheCriterion) {
    form_->TableSide().ShowTableProperties(Table());
    QPointer<TablePropertiesDialog> dialog = form_->findChild<TablePropertiesDialog*>();
    ASSERT_TRUE(dialog);
    int result = -1;
    QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
    ASSERT_NE(dialog->SelectionPage(), nullptr);
    auto* view = qobject_cast<QWebEngineView*>(dialog->SelectionPage()->Widget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return dialog->Flow().PageUp(); }, 60000));
    EXPECT_NE(view->url().query().indexOf("mr=5000"), -1);
    // No criterion: the box is unticked and the page masked; ticking it unmasks the page.
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("CheckAutoInsert"));
    EXPECT_FALSE(box->isChecked());
    ASSERT_TRUE(
        SpinUntil([&] { return Eval(view->page(), "String(window.masked)") == "true"; }, 10000));
    box->setChecked(true);
    ASSERT_TRUE(
        SpinUntil([&] { return Eval(view->page(), "String(window.masked)") == "false"; }, 10000));
    EXPECT_FALSE(dialog->OkAllowed()) << "ticked without a criterion";

    // The page's own answer, encoded once ("%25" is a percent sign of the criterion).
    view->page()->runJavaScript(QStringLiteral("location.href='vlq://7|=TXT%3DA%25B/'"));
    ASSERT_TRUE(SpinUntil([&] { return dialog->Flow().Criterion() == "TXT=A%B"; }, 10000));
    EXPECT_EQ(dialog->Flow().Count(), 7);
    EXPECT_TRUE(dialog->OkAllowed());
    // A criterion with a control byte is refused and changes nothing.
    view->page()->runJavaScript(QStringLiteral("location.href='vlq://1|=A%0DSENDSMTP'"));
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("LabelEsitoSelezione"));
    ASSERT_TRUE(SpinUntil([&] { return message->isVisible(); }, 10000));
    EXPECT_EQ(dialog->Flow().Criterion(), "TXT=A%B");
    // "filterChange" changes nothing either.
    view->page()->runJavaScript(QStringLiteral("location.href='vlq://filterChange'"));

    // OK asks the page to verify the form's selection, and closes on its answer.
    view->page()->runJavaScript(QStringLiteral("document.getElementById('mkt').value='11'; "
                                               "document.getElementById('txt').value='ALCOF';"));
    ASSERT_EQ(Eval(view->page(), "document.getElementById('txt').value"), "ALCOF");
    dialog->accept();
    EXPECT_EQ(dialog->Flow().Current(), AutoSelectionFlow::State::Verifying);
    ASSERT_TRUE(SpinUntil([&] { return result >= 0; }, 20000));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Table().Subsets(), (std::vector<std::string>{"=MKT=11;TXT=ALCOF|"}));
    ASSERT_TRUE(SpinUntil([&] { return Table().Rows().Contains("11_ALCOF"); }, 20000))
        << "the service sent the instruments of the criterion: rows " << Table().Rows().size()
        << ", " << sim_.Control("seen {OPN").toStdString() << ", "
        << sim_.Control("seen IFIND3").toStdString() << ", table " << Table().TableName();
    EXPECT_EQ(sim_.Control("seen SENDSMTP"), "OK 0");

    // The page cannot be reached: a message, and the box still unticks so that OK closes.
    ASSERT_TRUE(sim_.Control("fault web-fail=/Watchlist/AutoSelection.aspx").startsWith("OK"));
    form_->TableSide().ShowTableProperties(Table());
    QPointer<TablePropertiesDialog> second;
    ASSERT_TRUE(SpinUntil(
        [&] {
            for (auto* d : form_->findChildren<TablePropertiesDialog*>())
                if (d != dialog)
                    second = d;
            return second != nullptr;
        },
        5000));
    result = -1;
    QObject::connect(second, &QDialog::finished, [&](int r) { result = r; });
    auto* second_message = second->findChild<QLabel*>(QStringLiteral("LabelEsitoSelezione"));
    ASSERT_TRUE(SpinUntil([&] { return second_message->isVisible(); }, 60000));
    EXPECT_FALSE(second->Flow().PageUp());
    auto* second_box = second->findChild<QCheckBox*>(QStringLiteral("CheckAutoInsert"));
    EXPECT_TRUE(second_box->isChecked()) << "the table's criterion";
    second_box->setChecked(false);
    second->accept();
    ASSERT_TRUE(SpinUntil([&] { return result >= 0; }, 5000));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(Table().Subsets().empty());
}

} // namespace
} // namespace velq::testing
