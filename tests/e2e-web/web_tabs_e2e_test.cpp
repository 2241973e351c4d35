// Web tabs against velqsim's web role: the session's page parameters become tabs, "Notizie"
// takes headlines into its page, a listed page subscribes instruments through `external` and
// receives their records, and nothing a page sends puts a stray line on the wire.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "../web-gui/page_eval.h"
#include "frame/ui/tab_strip.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_controller.h"
#include "tables/table_file.h"
#include "web/ui/form_web.h"
#include "web/ui/service_page.h"
#include "web/ui/web_page_bridge.h"
#include "web/ui/web_tabs.h"
#include "web/ui/web_workspace.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

TEST(WebTabsEndToEnd, NewsTabLivePageAndNoStrayLines) {
    VelqsimProcess sim({"--web-port", "0", "--control-port", "0", "--fault", "no-banner"});
    ASSERT_TRUE(sim.Ready());
    ASSERT_GT(sim.WebPort(), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/demo/tabelle"));
    TableDocument doc;
    doc.instruments = {{"11_ALVER", "Banca Alver"}};
    ASSERT_TRUE(SaveTableFile((dir.path() + "/demo/tabelle/Mia.tbx").toStdString(), doc));
    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), "/nonexistent/", o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    TabStrip& strip = form.Strip();
    ASSERT_TRUE(SpinUntil([&] { return strip.Find("Notizie", TTabKind::ttWeb) >= 0; }, 30000));
    ASSERT_GE(strip.Find("Quotazioni", TTabKind::ttWeb), 0);
    WebTabs& tabs = form.WebSide().Tabs();
    EXPECT_EQ(tabs.View("Notizie"), nullptr); // no browser before the tab is shown

    // "Notizie": shown, loaded, then a headline lands in its list.
    strip.Select(strip.Find("Notizie", TTabKind::ttWeb));
    ASSERT_NE(tabs.Bridge("Notizie"), nullptr);
    WebPageBridge& news = *tabs.Bridge("Notizie");
    ASSERT_TRUE(SpinUntil(
        [&] { return Eval(news, "String(!!document.getElementById('news'))") == "true"; }, 60000));
    const QByteArray sent = sim.Control("headline 11_ALCOF Utili in crescita");
    ASSERT_TRUE(sent.startsWith("OK headline")) << sent.constData();
    ASSERT_TRUE(SpinUntil(
        [&] {
            return Eval(news, "document.getElementById('news').textContent")
                .contains("Utili in crescita");
        },
        20000));

    // Detached: the tab becomes a window on the page's address; closed, the tab comes back.
    strip.Select(strip.Find("Notizie", TTabKind::ttWeb));
    TFormWeb* window = form.WebSide().SganciaPagina();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(strip.Find("Notizie", TTabKind::ttWeb), -1);
    EXPECT_EQ(tabs.Bridge("Notizie"), nullptr);
    EXPECT_NE(window->CurrentUrl().find("/news/index.html"), std::string::npos);
    ASSERT_TRUE(SpinUntil(
        [&] {
            return Eval(window->Bridge(), "String(!!document.getElementById('news'))") == "true";
        },
        60000));
    EXPECT_TRUE(SpinUntil([&] { return window->Watch().HasMarker(); }, 10000)); // QVTrick
    window->close();
    ASSERT_TRUE(SpinUntil([&] { return strip.Find("Notizie", TTabKind::ttWeb) >= 0; }, 10000));

    // "Quotazioni": a listed page opens `external` and gets the records of its code.
    strip.Select(strip.Find("Quotazioni", TTabKind::ttWeb));
    WebPageBridge& live = *tabs.Bridge("Quotazioni");
    ASSERT_TRUE(SpinUntil(
        [&] { return Eval(live, "document.getElementById('state').textContent") == "open"; },
        60000));
    ASSERT_TRUE(SpinUntil([&] { return live.External().Codes().Contains("11_ALCOF"); }, 10000));
    ASSERT_TRUE(SpinUntil(
        [&] {
            const auto& set = form.ActiveSet().State().active_set;
            return std::find(set.begin(), set.end(), "11_ALCOF") != set.end();
        },
        10000));
    ASSERT_TRUE(
        SpinUntil([&] { return Eval(live, "String(window.records.length)").toInt() > 0; }, 30000));
    EXPECT_TRUE(Eval(live, "window.records[0]").endsWith('\r'));

    // The page hands two instruments back: the menu offers the table, choosing it adds them.
    live.Page()->runJavaScript(QStringLiteral("document.getElementById('addtable').click()"));
    QMenu* menu = nullptr;
    ASSERT_TRUE(SpinUntil(
        [&] {
            menu = form.findChild<QMenu*>(QStringLiteral("MenuAggiungiATabella"));
            return menu != nullptr;
        },
        10000));
    QAction* mia = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Mia")
            mia = a;
    ASSERT_NE(mia, nullptr);
    mia->trigger();
    menu->close();
    TableController* table = form.TableSide().Tables();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->TableName(), "Mia");
    EXPECT_TRUE(table->Rows().Contains("11_ALCOF"));
    EXPECT_TRUE(table->Rows().Contains("11_ALTA"));
    EXPECT_TRUE(table->Rows().Contains("11_ALVER"));

    // A page's text never becomes a line of its own.
    live.Page()->runJavaScript(QStringLiteral("external.send('AS+A1\\r\\nSENDSMTP x')"));
    SpinUntil([] { return false; }, 5000); // two cycles of the active set
    EXPECT_EQ(sim.Control("seen SENDSMTP"), "OK 0");
    EXPECT_FALSE(live.External().Codes().Contains("A1"));
}

} // namespace
} // namespace velq::testing
