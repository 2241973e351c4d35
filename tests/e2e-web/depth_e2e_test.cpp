// The market-depth window of the main window against velqsim: the depth page arrives with
// GETFILE at login, "Profondità di mercato (book)" on a grid row opens it, the book is
// subscribed with "!" and its live levels, trades and gauges reach the page.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "../web-gui/page_eval.h"
#include "depth/ui/depth_workspace.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/table_grid_view.h"
#include "web/ui/web_page_bridge.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

QString Eval(TFormProfonditaHTML& w, const QString& script) {
    return testing::Eval(w.Bridge(), script);
}

TEST(DepthEndToEnd, LiveBookReachesTheDepthPage) {
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/demo/tabelle"));
    TableDocument doc;
    doc.instruments = {{"11_ALCOF", "Alcofer Energia"}, {"11_ALTA", "Alta Industrie"}};
    ASSERT_TRUE(SaveTableFile((dir.path() + "/demo/tabelle/Book.tbx").toStdString(), doc));

    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), "/nonexistent/", o, why)) << why;
    const QString page_file = QString::fromStdString(o.folders.work_dir) + "/profondita.html";
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(
        SpinUntil([&] { return form.TableSide().Tables() && form.TableSide().Grid(); }, 20000));
    TableController& table = *form.TableSide().Tables();
    ASSERT_TRUE(SpinUntil([&] { return table.TableName() == "Book"; }, 10000));

    // The page came by GETFILE, with the whole contract.
    ASSERT_TRUE(SpinUntil([&] { return QFile::exists(page_file); }, 20000));
    QFile file(page_file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    for (const char* id : {"bid_ask", "prz_bid", "gauge_ask", "spanAumento", "lockBook"})
        EXPECT_TRUE(html.contains(id)) << id;

    // The row knows its levels once the service said so; then the command is enabled.
    const CodeRows* rows = nullptr;
    ASSERT_TRUE(SpinUntil(
        [&] {
            rows = table.Rows().FindCode("11_ALCOF");
            return rows && rows->state.LevelCount > 0;
        },
        20000));
    form.TableSide().Grid()->selectRow(0);
    form.UpdateCommands();
    QAction* action = form.findChild<QAction*>(QStringLiteral("ActionProfondita"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return action->isEnabled(); }, 5000));
    action->trigger();
    ASSERT_EQ(form.DepthSide().Windows().size(), 1u);
    TFormProfonditaHTML& w = *form.DepthSide().Windows().front();
    ASSERT_TRUE(SpinUntil([&] { return w.Page().Active(); }, 60000));
    EXPECT_EQ(w.windowTitle(),
              QString::fromUtf8("Alcofer Energia - Profondit\xC3\xA0 di mercato (book)"));
    // Opening it again brings the same (locked) window.
    action->trigger();
    EXPECT_EQ(form.DepthSide().Windows().size(), 1u);

    // The book is subscribed with "!", once.
    ASSERT_TRUE(SpinUntil(
        [&] {
            const auto& set = form.ActiveSet().State().active_set;
            return std::find(set.begin(), set.end(), "11_ALCOF!") != set.end() &&
                   std::find(set.begin(), set.end(), "11_ALCOF") == set.end();
        },
        10000));
    // Live levels fill both sides of the page; the gauges follow the totals.
    ASSERT_TRUE(SpinUntil(
        [&] {
            return Eval(w, "(function(){var t=document.getElementById('bid_ask');"
                           "return t.rows[1].cells[2].textContent!='-'&&"
                           "t.rows[1].cells[3].textContent!='-';})()") == "true";
        },
        30000));
    EXPECT_GT(w.Page().AskColumnTotal() + w.Page().BidColumnTotal(), 0);
    // The page follows the window within a frame (the book keeps moving meanwhile).
    EXPECT_TRUE(SpinUntil(
        [&] {
            const std::string expected = w.Page().GaugeBid();
            return Eval(w, "document.getElementById('gauge_bid').style.width").toStdString() ==
                   expected;
        },
        10000));
    EXPECT_EQ(Eval(w, "document.getElementById('CO_CODICE').textContent"), "ALCOF");
    // Trades reach the list.
    EXPECT_TRUE(SpinUntil(
        [&] {
            return Eval(w, "document.getElementById('price').rows[1].cells[1].textContent") != "-";
        },
        30000));
    w.close();
    ASSERT_TRUE(SpinUntil([&] { return form.DepthSide().Windows().empty(); }, 5000));
}

} // namespace
} // namespace velq::testing
