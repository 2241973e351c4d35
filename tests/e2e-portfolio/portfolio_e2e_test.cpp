// The portfolio window of the main window against velqsim (offscreen): the demo portfolio comes
// at login; a new account, a deposit, a purchase, a sale, a movement's and the account's deletion
// each leave velqsim's store as the window shows it; a refused deletion sends nothing more; a
// silent or late service is never taken as having said yes.
#include "../e2e/main_window_fixture.h"
#include "../e2e/spin_until.h"
#include "alerts/ui/alert_dialog.h"
#include "base/crc.h"
#include "portfolio/ui/portfolio_dialogs.h"
#include "portfolio/ui/portfolio_window.h"
#include "portfolio/ui/portfolio_workspace.h"
#include "qtext/cp1252_qstring.h"
#include "quotes/last_quotes.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/table_grid_view.h"
#include "tables/ui/table_workspace.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// velqsim with its control port, quiet (no random quotes, no headlines of its own).
class PortfolioSim : public VelqsimProcess {
public:
    PortfolioSim() : VelqsimProcess(QuietSimArguments()) {}
    bool Ready() const { return VelqsimProcess::Ready() && ControlPort() > 0; }
    std::string Control(const std::string& command) {
        return VelqsimProcess::Control(QByteArray::fromStdString(command)).toStdString();
    }
};

// The store as velqsim describes it, computed from what the window holds.
std::string Described(const PortfolioBook& book) {
    std::string text;
    for (const auto& a : book.Conti())
        text += AccountText(a) + "\n";
    for (const auto& m : book.Movimenti())
        text += MovementText(m) + "\n";
    return "OK accounts=" + std::to_string(book.Conti().size()) +
           " movements=" + std::to_string(book.Movimenti().size()) +
           " crc=" + std::to_string(~Crc32Raw(text));
}

struct PortfolioWindowFixture {
    explicit PortfolioWindowFixture(PortfolioSim& sim, bool with_table = false) {
        GuiApp();
        ok = WriteSimSettings(dir.path(), sim.AccessPort()) &&
             QDir().mkpath(dir.path() + "/demo/tabelle");
        if (with_table) {
            TableDocument doc;
            doc.instruments = {{"11_ALCOF", "Alcofer Energia"}};
            doc.has_columns = true;
            doc.columns = {{0, 90}, {1, 180}, {3, 70}};
            ok = ok && SaveTableFile((dir.path() + "/demo/tabelle/Mia.tbx").toStdString(), doc);
        }
        // The notice was seen once already.
        QFile settings(dir.path() + "/demo/settings.ini");
        ok = ok && settings.open(QIODevice::WriteOnly) &&
             settings.write("[Portfolio]\r\nNascondiWarningSoloEuro=1\r\n") > 0;
        settings.close();
        TFormVelquote::Options o;
        std::string why;
        ok = ok && DemoOptions(dir.path(), "/nonexistent/", o, why);
        form = std::make_unique<TFormVelquote>(std::move(o));
        form->Start();
        ok = ok &&
             SpinUntil([&] { return form->Session().StartupDone() && Book().MovimentiCaricati(); },
                       20000);
    }
    PortfolioWorkspace& Space() { return form->Portfolio(); }
    PortfolioWindow& Window() { return *Space().Window(); }
    const PortfolioBook& Book() { return form->Portfolio().Requests().Book(); }
    bool Idle() { return !Space().Requests().Busy(); }
    template <class D> D* Dialog() { return qobject_cast<D*>(Window().OpenDialog()); }
    QMessageBox* Question() { return Window().findChild<QMessageBox*>("PortfolioQuestion"); }
    void Yes() {
        QMessageBox* q = Question();
        ASSERT_NE(q, nullptr);
        q->done(QMessageBox::Yes);
    }

    QTemporaryDir dir;
    std::unique_ptr<TFormVelquote> form;
    bool ok = false;
};

TEST(PortfolioEndToEnd, DemoPortfolioAndEveryChangeKeptAsTheServiceHasIt) {
    PortfolioSim sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    PortfolioWindowFixture f(sim);
    ASSERT_TRUE(f.ok);
    ASSERT_NE(f.Book().FindAccount("DEMO"), nullptr);
    EXPECT_EQ(f.Book().Movimenti().size(), 4u);
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    ASSERT_TRUE(f.Space().OpenAction()->isVisible());
    ASSERT_TRUE(f.Space().OpenAction()->isEnabled());
    f.Space().OpenAction()->trigger();
    ASSERT_TRUE(f.Window().isVisible());
    EXPECT_EQ(f.Window().CurrentAccount(), QStringLiteral("DEMO"));
    ASSERT_EQ(f.Space().View().Rows().size(), 3u);
    // The held codes join the active set and their snapshots value the rows.
    const std::string code = f.Space().View().Rows()[0].codice;
    ASSERT_TRUE(SpinUntil(
        [&] {
            const auto& set = f.form->ActiveSet().State().active_set;
            return std::find(set.begin(), set.end(), code) != set.end() &&
                   f.Space().View().Rows()[0].ultimo > 0;
        },
        10000));
    EXPECT_NE(f.Window().StatusPanel(0)->text().indexOf(QStringLiteral("Capitale")), -1);

    // A new account.
    f.Window().NuovoConto();
    auto* account = f.Dialog<NewAccountDialog>();
    ASSERT_NE(account, nullptr);
    account->Code()->setText(QStringLiteral(" prova "));
    account->Commission()->setText(QStringLiteral("0,5"));
    account->TryAccept();
    ASSERT_TRUE(SpinUntil([&] { return f.Book().FindAccount("PROVA") && f.Idle(); }, 10000));
    EXPECT_EQ(f.Window().CurrentAccount(), QStringLiteral("PROVA"));
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    // A deposit of 1000.
    f.Window().Banking();
    auto* bank = f.Dialog<BankingDialog>();
    ASSERT_NE(bank, nullptr);
    bank->Amount()->setText(QStringLiteral("1000"));
    bank->TryAccept();
    ASSERT_TRUE(SpinUntil([&] { return f.Book().Movimenti().size() == 5 && f.Idle(); }, 10000));
    EXPECT_DOUBLE_EQ(f.Space().View().Totals().Liquidita, 1000);
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    // A purchase of 10 at 20 with the account's 0.5 %: 201 out of the liquidity.
    f.Window().RegistraAcquisto(code, "Titolo di prova", 20);
    auto* buy = f.Dialog<TradeDialog>();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->ChosenAccount(), QStringLiteral("PROVA"));
    EXPECT_EQ(ReadTypedNumber(ToCp(buy->CommissionEdit()->text())), 0.5); // the account's rate
    buy->Quantity()->setText(QStringLiteral("10"));
    buy->TryAccept();
    ASSERT_TRUE(SpinUntil([&] { return f.Book().Movimenti().size() == 6 && f.Idle(); }, 10000));
    EXPECT_DOUBLE_EQ(f.Space().View().Totals().Liquidita, 799);
    ASSERT_EQ(f.Space().View().Rows().size(), 1u);
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    // A sale of 4 from the composition.
    f.Window().Composition()->setCurrentIndex(f.Window().Composition()->model()->index(0, 0));
    f.Window().RegistraVendita();
    auto* sell = f.Dialog<TradeDialog>();
    ASSERT_NE(sell, nullptr);
    sell->Price()->setText(QStringLiteral("25"));
    sell->Quantity()->setText(QStringLiteral("11"));
    sell->TryAccept();
    EXPECT_EQ(sell->LastMessage(), QStringLiteral("La quantit\u00E0 specificata supera quella "
                                                  "effettivamente presente in portafoglio."));
    sell->Quantity()->setText(QStringLiteral("4"));
    sell->TryAccept();
    ASSERT_TRUE(SpinUntil([&] { return f.Book().Movimenti().size() == 7 && f.Idle(); }, 10000));
    EXPECT_DOUBLE_EQ(f.Space().View().HoldingOf(code), 6);
    EXPECT_DOUBLE_EQ(f.Space().View().Walk().profitti, 5 * 4 - 25 * 4 * 0.005);
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    // The deposit's deletion (the first row of the account).
    f.Window().Movements()->setCurrentIndex(f.Window().Movements()->model()->index(0, 0));
    f.Window().EliminaMovimento(true);
    ASSERT_TRUE(SpinUntil([&] { return f.Book().Movimenti().size() == 6 && f.Idle(); }, 10000));
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    // The account's deletion takes its movements.
    f.Window().EliminaConto(true);
    ASSERT_TRUE(SpinUntil([&] { return !f.Book().FindAccount("PROVA") && f.Idle(); }, 10000));
    EXPECT_EQ(f.Book().Movimenti().size(), 4u);
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));
}

TEST(PortfolioEndToEnd, RefusedSilentAndLateAnswers) {
    PortfolioSim sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    PortfolioWindowFixture f(sim);
    ASSERT_TRUE(f.ok);
    f.Space().Requests().SetDeadlineMs(1500);
    f.Space().OpenAction()->trigger();
    const std::string before = sim.Control("portfolio VLQ");

    // Refused: the account and its movements stay, here and there; nothing more is sent.
    ASSERT_EQ(sim.Control("fault portfolio=refuse").rfind("OK", 0), 0u);
    f.Window().EliminaConto(true);
    ASSERT_TRUE(SpinUntil([&] { return f.Idle(); }, 10000));
    EXPECT_NE(f.Window().LastMessage().indexOf(QStringLiteral("PORTF")), -1);
    EXPECT_NE(f.Book().FindAccount("DEMO"), nullptr);
    EXPECT_EQ(f.Book().Movimenti().size(), 4u);
    EXPECT_EQ(sim.Control("portfolio VLQ"), before);

    // Silent: applied there, never taken as done here; the lists come again and agree.
    ASSERT_EQ(sim.Control("fault portfolio=silent").rfind("OK", 0), 0u);
    f.Window().Banking();
    auto* bank = f.Dialog<BankingDialog>();
    ASSERT_NE(bank, nullptr);
    bank->Amount()->setText(QStringLiteral("250"));
    bank->TryAccept();
    ASSERT_TRUE(SpinUntil(
        [&] { return f.Window().LastMessage().contains(QStringLiteral("ricaricato")); }, 10000));
    ASSERT_TRUE(SpinUntil([&] { return f.Idle() && f.Book().Movimenti().size() == 5; }, 10000));
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    // Late: the answer comes after the deadline and before the lists; it is not credited to
    // the next command, which gets its own answer.
    ASSERT_EQ(sim.Control("fault portfolio=late=2500").rfind("OK", 0), 0u);
    std::optional<PortfolioOutcome> first, second;
    f.Space().Requests().AggiungiConto({"TARDI", 0}, [&](auto o, auto&) { first = o; });
    f.Space().Requests().AggiungiConto({"DOPO", 0}, [&](auto o, auto&) { second = o; });
    ASSERT_TRUE(SpinUntil([&] { return first.has_value(); }, 10000));
    EXPECT_EQ(*first, PortfolioOutcome::NoAnswer);
    ASSERT_EQ(sim.Control("fault portfolio=ok").rfind("OK", 0), 0u);
    ASSERT_TRUE(SpinUntil([&] { return second.has_value() && f.Idle(); }, 15000));
    EXPECT_EQ(*second, PortfolioOutcome::Accepted);
    EXPECT_NE(f.Book().FindAccount("TARDI"), nullptr); // from the reloaded lists
    EXPECT_NE(f.Book().FindAccount("DOPO"), nullptr);
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));
}

TEST(PortfolioEndToEnd, PurchaseFromATableRowShowsInEveryPage) {
    PortfolioSim sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    ASSERT_EQ(sim.Control("rate 50").rfind("OK", 0), 0u);
    PortfolioWindowFixture f(sim, true);
    ASSERT_TRUE(f.ok);
    TFormVelquote& form = *f.form;
    ASSERT_TRUE(SpinUntil(
        [&] {
            const LastQuote* q = form.MainHandler().Quotes().Last().Find("11_ALCOF");
            return form.TableSide().Grid() && q != nullptr && q->ask > 0;
        },
        20000));
    form.TableSide().Grid()->selectRow(0);
    form.AbilitaPulsantiGiusti();
    QAction* buy = form.TableCommand(Command::RegistraAcquisto);
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(buy->isVisible() && buy->isEnabled());
    buy->trigger();
    auto* dialog = f.Dialog<TradeDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ChosenAccount(), QStringLiteral("DEMO"));
    EXPECT_GT(ReadTypedNumber(ToCp(dialog->Price()->text())).value_or(0), 0); // the row's ask
    dialog->Quantity()->setText(QStringLiteral("10"));
    dialog->TryAccept();
    ASSERT_TRUE(SpinUntil([&] { return f.Book().Movimenti().size() == 5 && f.Idle(); }, 10000));
    EXPECT_EQ(Described(f.Book()), sim.Control("portfolio VLQ"));

    f.Space().OpenAction()->trigger();
    ASSERT_TRUE(f.Window().isVisible());
    // "Movimenti": the new buy; "Composizione": its row, valued; the chart: its bars.
    const PortfolioAccountView& view = f.Space().View();
    ASSERT_EQ(view.Walk().rows.size(), 5u);
    EXPECT_EQ(view.Walk().rows.back().mov->Titolo, "11_ALCOF");
    EXPECT_EQ(f.Window().Movements()->model()->rowCount(), 7); // + empty row + "Totali"
    EXPECT_DOUBLE_EQ(view.HoldingOf("11_ALCOF"), 10);
    const auto& categories = f.Window().Chart()->Input().categories;
    EXPECT_NE(std::find(categories.begin(), categories.end(), "Alcofer Energia"), categories.end());
    ASSERT_TRUE(SpinUntil(
        [&] {
            for (const auto& r : view.Rows())
                if (r.codice == "11_ALCOF")
                    return r.attuale > 0;
            return false;
        },
        10000));

    // "Imposta alert" on its composition row opens the alert dialog for it.
    for (int row = 0; row < f.Window().Composition()->model()->rowCount(); ++row)
        if (view.Rows()[static_cast<std::size_t>(row)].codice == "11_ALCOF")
            f.Window().Composition()->setCurrentIndex(
                f.Window().Composition()->model()->index(row, 0));
    f.Window().ImpostaAlert();
    ASSERT_NE(form.Alerts().Dialog(), nullptr);
    form.Alerts().Dialog()->reject();

    // Closing hides the window and keeps its bounds and column widths for the next time.
    f.Window().resize(777, 444);
    f.Window().close();
    EXPECT_FALSE(f.Window().isVisible());
    QFile settings(f.dir.path() + "/demo/settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("NascondiWarningSoloEuro=1"));
    EXPECT_TRUE(text.contains("Height=444")) << text.toStdString(); // the width has a floor
    EXPECT_TRUE(text.contains("MovCol0="));
}

} // namespace
} // namespace velq::testing
