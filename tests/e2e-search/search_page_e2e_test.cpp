// The service's pages of the search and the banner against velqsim in a real browser: the
// search frameset filled by the window, a search on it whose instruments join a table, a
// search by underlying; the web ticker checked complete, a click on an instrument naming it,
// an incomplete banner retried later and later; "ILIST <node>" sent with a lone CR.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "../web-gui/page_eval.h"
#include "search/ui/form_search.h"
#include "search/ui/search_page.h"
#include "search/ui/search_workspace.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_controller.h"
#include "tables/ui/table_workspace.h"
#include "ticker/ui/banner_panel.h"
#include "ticker/ui/banner_workspace.h"
#include "web/ui/web_page_bridge.h"
#include "web/ui/web_workspace.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// A frame's document by name, as the page's own scripts would reach it.
QString InFrame(const char* frame, const QString& body) {
    return QStringLiteral("(function(){var d=document.querySelector('frame[name=%1]')"
                          ".contentDocument;%2})()")
        .arg(QString::fromLatin1(frame), body);
}

class SearchPagesEndToEnd : public ::testing::Test {
protected:
    // No banner unless the test is about it: its ticker animates without end, which keeps a
    // client drawn in software busy.
    explicit SearchPagesEndToEnd(QStringList sim_arguments = {"--web-port", "0", "--control-port",
                                                              "0", "--fault", "no-banner"})
        : sim_(std::move(sim_arguments)) {}

    void SetUp() override {
        ASSERT_TRUE(sim_.Ready());
        ASSERT_GT(sim_.WebPort(), 0);
        ASSERT_TRUE(WriteSimSettings(dir_.path(), sim_.AccessPort()));
        ASSERT_TRUE(WriteDemoTable(dir_.path(), "Mia", {{"90_VX1IDX", "Velq 40"}}));
        TFormVelquote::Options o;
        std::string why;
        ASSERT_TRUE(DemoOptions(dir_.path(), "/nonexistent/", o, why)) << why;
        form_ = std::make_unique<TFormVelquote>(std::move(o));
        form_->Start();
        ASSERT_TRUE(SpinUntil(
            [&] { return form_->TableSide().Tables() && form_->TableSide().Grid(); }, 30000));
        table_ = form_->TableSide().Tables();
        ASSERT_TRUE(SpinUntil([&] { return table_->TableName() == "Mia"; }, 10000));
    }

    VelqsimProcess sim_;
    QTemporaryDir dir_;
    std::unique_ptr<TFormVelquote> form_;
    TableController* table_ = nullptr;
};

class WebTickerEndToEnd : public SearchPagesEndToEnd {
protected:
    WebTickerEndToEnd() : SearchPagesEndToEnd({"--web-port", "0", "--control-port", "0"}) {}
};

TEST_F(SearchPagesEndToEnd, ThePageSearchesAndItsInstrumentsJoinATable) {
    ASSERT_TRUE(SpinUntil([&] { return form_->Search().Form() != nullptr; }, 10000));
    TFormSearch& search = *form_->Search().Form();
    SearchPage* page = search.Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(search.Pages()->tabText(0), QStringLiteral("Ricerca"));
    form_->Search().ToggleSearch();
    // Filled after the market list came: the user, the markets, the tables.
    ASSERT_TRUE(SpinUntil([&] { return page->ElementsKnown(); }, 60000));
    WebPageBridge& bridge = page->Bridge();
    ASSERT_TRUE(SpinUntil(
        [&] {
            return Eval(bridge, InFrame("ricerca", "return String(d.getElementById('selMercato')"
                                                   ".options.length);"))
                       .toInt() > 1;
        },
        30000));
    EXPECT_EQ(Eval(bridge, InFrame("ricerca", "return d.getElementById('span_utente')"
                                              ".textContent;")),
              QStringLiteral("demo"));
    EXPECT_EQ(Eval(bridge, InFrame("Risultati", "return d.getElementById('selectTabella').value;")),
              QStringLiteral("Mia"));
    EXPECT_EQ(Eval(bridge, InFrame("ricerca", "return String(d.getElementById('chartCall')"
                                              ".checked);")),
              QStringLiteral("false"));
    EXPECT_TRUE(page->Watch().HasMarker()); // "QVTrick"

    // A search by text on the page; two results chosen go to the table the page names.
    Eval(bridge, InFrame("ricerca", "d.getElementById('txtTesto').value='11_AL';"
                                    "d.getElementById('btnCerca').click();return '';"));
    ASSERT_TRUE(SpinUntil(
        [&] {
            return Eval(bridge, InFrame("Risultati",
                                        "return String(d.querySelectorAll('#righe tr').length);"))
                       .toInt() >= 2;
        },
        30000));
    ASSERT_TRUE(SpinUntil([&] { return page->ElementsKnown(); }, 10000));
    const QString chosen = Eval(
        bridge, InFrame("Risultati", "var b=d.querySelectorAll('#righe input');b[0].checked=true;"
                                     "b[1].checked=true;return b[0].getAttribute('data-code')+' '+"
                                     "b[1].getAttribute('data-code');"));
    const QStringList codes = chosen.split(' ');
    ASSERT_EQ(codes.size(), 2);
    for (const QString& code : codes)
        EXPECT_FALSE(table_->Rows().Contains(code.toStdString())) << code.toStdString();
    Eval(bridge, InFrame("Risultati", "d.getElementById('btnAggiungi').click();return '';"));
    ASSERT_TRUE(SpinUntil(
        [&] {
            return table_->Rows().Contains(codes[0].toStdString()) &&
                   table_->Rows().Contains(codes[1].toStdString());
        },
        20000));
    EXPECT_TRUE(table_->Rows().Contains("90_VX1IDX"));
    // The page's own navigation did not happen: its list is still there, "addtovlq" emptied.
    EXPECT_EQ(Eval(bridge, InFrame("Risultati", "return d.getElementById('addtovlq')"
                                                ".textContent;")),
              QString());
    EXPECT_GE(
        Eval(bridge, InFrame("Risultati", "return String(d.querySelectorAll('#righe tr').length);"))
            .toInt(),
        2);

    // A search by underlying: the stock options of one equity, through the page's fields.
    const QString isin = Eval(
        bridge,
        QStringLiteral(
            "(function(){var x=new XMLHttpRequest();x.open('GET','/Ricerca/elenco.json',false);"
            "x.send();var l=JSON.parse(x.responseText);for(var i=0;i<l.length;i++)"
            "if(l[i][4]==3)return l[i][5];return '';})()"));
    ASSERT_FALSE(isin.isEmpty());
    search.CercaPerSottostante(3, isin.toStdString());
    EXPECT_EQ(search.Pages()->currentIndex(), 0);
    const QString rows_script = InFrame("Risultati", "var r=d.querySelectorAll('#righe tr');"
                                                     "var s=[];for(var i=0;i<r.length;i++)"
                                                     "s.push(r[i].cells[1].textContent);"
                                                     "return s.join(' ');");
    QString rows;
    EXPECT_TRUE(SpinUntil(
        [&] {
            rows = Eval(bridge, rows_script);
            return rows.startsWith("OS_");
        },
        45000))
        << "rows: " << rows.toStdString() << "; elements known " << page->ElementsKnown()
        << ", search pending " << page->Pending().Pending() << ", tries "
        << page->Pending().Tries();
    EXPECT_EQ(Eval(bridge, InFrame("ricerca", "return d.getElementById('StocksIsinSottostante')"
                                              ".value;")),
              isin);

    // Opening a group of the tree sent "ILIST <node>" ended by a lone CR.
    QTreeWidget* tree = search.MarketTree();
    ASSERT_TRUE(SpinUntil([&] { return tree->topLevelItemCount() > 0; }, 10000));
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    ASSERT_TRUE(SpinUntil([&] { return sim_.Control("seen-cr ILIST ") != "OK 0"; }, 10000));
    EXPECT_EQ(sim_.Control("seen-crlf ILIST "), "OK 0");
}

TEST_F(WebTickerEndToEnd, NamesItsInstrumentsAndAnIncompletePageWaits) {
    BannerWorkspace& banner = form_->Banner();
    BannerPanel& panel = banner.Browser();
    ASSERT_TRUE(SpinUntil([&] { return panel.Bridge() != nullptr && panel.Loads() > 0; }, 60000));
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.height(), BannerHeight(panel.logicalDpiY()));
    ASSERT_TRUE(SpinUntil([&] { return !panel.Failed() && panel.Loads() > 0; }, 20000));
    EXPECT_FALSE(panel.RetryPending());
    WebPageBridge& bridge = *panel.Bridge();
    // The options of the ticker went into its address.
    EXPECT_EQ(Eval(bridge, QStringLiteral("location.search")).contains("ticker_row1=ftsemib"),
              true);
    ASSERT_TRUE(SpinUntil(
        [&] { return Eval(bridge, "String(document.querySelectorAll('.it').length)").toInt() > 0; },
        30000));

    // Pointing at an instrument and clicking it names it; the banner does not follow the link.
    std::string clicked_code, clicked_description;
    QObject::connect(&panel, &BannerPanel::instrumentClicked,
                     [&](const std::string& code, const std::string& description) {
                         clicked_code = code;
                         clicked_description = description;
                     });
    // A real pointer: the page is stopped (and a refill under way let finish) so that the
    // instrument stays under it, and its first strip put back at the left edge; then the
    // middle of an instrument's visible part, checked to be that instrument.
    Eval(bridge, QStringLiteral("for(var i=1;i<9999;i++)clearInterval(i);"
                                "document.getElementById('strip0').style.transform='none';''"));
    SpinUntil([] { return false; }, 1000);
    const QStringList where =
        Eval(bridge,
             QStringLiteral("(function(){var l=document.querySelectorAll('.it');"
                            "for(var k=0;k<l.length;k++){var r=l[k].getBoundingClientRect();"
                            "var a=Math.max(r.left,0),b=Math.min(r.right,innerWidth);"
                            "var x=Math.round((a+b)/2),y=Math.round(r.top+r.height/2);"
                            "var e=b-a>=6&&y>=0&&y<innerHeight?document.elementFromPoint(x,y):null;"
                            "if(e&&e.closest('.it')===l[k])"
                            "return [l[k].getAttribute('data-c'),x,y].join(' ');}return '';})()"))
            .split(' ');
    ASSERT_EQ(where.size(), 3);
    const QString code = where[0];
    const QPoint at(where[1].toInt(), where[2].toInt());
    QWidget* input = panel.View()->focusProxy() ? panel.View()->focusProxy() : panel.View();
    QTest::mouseMove(input, at + QPoint(0, 1));
    SpinUntil([] { return false; }, 300);
    QTest::mouseMove(input, at);
    SpinUntil([] { return false; }, 300);
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(SpinUntil([&] { return !clicked_code.empty(); }, 10000));
    EXPECT_EQ(clicked_code, code.toStdString());
    EXPECT_FALSE(clicked_description.empty());
    EXPECT_TRUE(Eval(bridge, QStringLiteral("location.pathname")).endsWith("/ticker/ticker.html"));

    // Right click: on an instrument its menu, elsewhere the general one.
    const auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    emit panel.menuRequested(QPoint(10, 10), TickerInstrument{"11_ALCOF", "Alcofer Energia"});
    ASSERT_NE(banner.LastMenu(), nullptr);
    EXPECT_EQ(banner.LastMenu()->objectName(), QStringLiteral("MenuBannerTitolo"));
    EXPECT_EQ(texts(banner.LastMenu()),
              (QStringList{"Alcofer Energia", "Grafico e dati", "Grafici e quotazioni",
                           "Scheda di dettaglio", "&Imposta Alert", "&Ticker scorrevole...",
                           "&Nascondi ticker scorrevole", "&Aggiorna il Ticker",
                           "&Elimina completamente il banner"}));
    ASSERT_TRUE(banner.CurrentInstrument());
    EXPECT_EQ(banner.CurrentInstrument()->code, "11_ALCOF");
    // "Grafici e quotazioni" lists the instrument's saved charts when it opens.
    ASSERT_TRUE(QDir().mkpath(dir_.path() + "/demo/grafici"));
    QFile chart(dir_.path() + "/demo/grafici/11_ALCOF-1.chd");
    ASSERT_TRUE(chart.open(QIODevice::WriteOnly));
    chart.close();
    auto* saved = banner.LastMenu()->findChild<QMenu*>(QStringLiteral("MenuBannerGraficiSalvati"));
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->menuAction()->isEnabled());
    emit saved->aboutToShow();
    ASSERT_FALSE(saved->actions().isEmpty());
    EXPECT_EQ(saved->actions().front()->text(), QStringLiteral("11_ALCOF-1.chd"));
    // "Scheda di dettaglio" opens the instrument's detail page in its own window.
    auto* detail = banner.LastMenu()->findChild<QAction*>(QStringLiteral("ActionBannerScheda"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->isEnabled());
    detail->trigger();
    EXPECT_NE(form_->WebSide().DetailWindow("11_ALCOF"), nullptr);
    banner.LastMenu()->close();
    EXPECT_FALSE(banner.CurrentInstrument());
    emit panel.menuRequested(QPoint(10, 10), std::nullopt);
    ASSERT_NE(banner.LastMenu(), nullptr);
    EXPECT_EQ(texts(banner.LastMenu()),
              (QStringList{"&Ticker scorrevole...", "&Nascondi ticker scorrevole",
                           "&Aggiorna il Ticker"}));
    banner.LastMenu()->close();
    // The banner page instead of the ticker: still the general menu, the ticker's own name
    // for the switch.
    banner.MostraTicker(false);
    emit panel.menuRequested(QPoint(10, 10), TickerInstrument{"11_ALCOF", "Alcofer Energia"});
    EXPECT_EQ(banner.LastMenu()->objectName(), QStringLiteral("MenuBanner"));
    EXPECT_EQ(texts(banner.LastMenu())[1], QStringLiteral("&Visualizza ticker scorrevole"));
    banner.LastMenu()->close();
    ASSERT_TRUE(SpinUntil([&] { return panel.Loads() >= 2; }, 60000)); // the banner page
    const int before_ticker = panel.Loads();
    banner.MostraTicker(true);
    // (A load cut short by the switch is retried 10 s later.)
    ASSERT_TRUE(SpinUntil([&] { return panel.Loads() > before_ticker && !panel.Failed(); }, 40000))
        << "loads " << panel.Loads() << " before " << before_ticker << " retry "
        << panel.RetryPending();

    // Without "esito-ok" the page is loaded again after 10 s, and the next wait is longer.
    ASSERT_TRUE(sim_.Control("fault banner-incomplete").contains("banner-incomplete=1"));
    banner.AggiornaTicker();
    const int loads_before_refresh = panel.Loads();
    ASSERT_TRUE(SpinUntil([&] { return panel.RetryPending() && panel.Failed(); }, 60000))
        << "loads " << panel.Loads() << " before " << loads_before_refresh << " failed "
        << panel.Failed() << " retry " << panel.RetryPending() << " page "
        << Eval(bridge, QStringLiteral("location.href + ' ' + document.readyState + ' ' + "
                                       "String(document.getElementById('esito-ok'))"))
               .toStdString();
    const long long first_wait = panel.Recheck().Next().count(); // after the next failure
    EXPECT_GE(first_wait, 20000);
    const int loads = panel.Loads();
    ASSERT_TRUE(SpinUntil([&] { return panel.Loads() > loads; }, 60000)); // the retry came
    ASSERT_TRUE(SpinUntil([&] { return panel.RetryPending(); }, 60000));
    EXPECT_GE(panel.Recheck().Next().count(), std::min(2 * first_wait, 300000LL));

    // "&Elimina completamente il banner": the panel goes.
    banner.NascondiBanner();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(panel.RetryPending());
}

} // namespace
} // namespace velq::testing
