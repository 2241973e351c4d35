// The chart window against velqsim: a chart of a live instrument with MACD and RSI loads its
// history through the service line, draws, and follows the live quotes; the crosshair
// repaints the overlay only; zoom and scroll change the window.
#include "../e2e/gui_app.h"
#include "base/ole_date.h"
#include "charts/history/chart_data_link.h"
#include "charts/history/chart_quote_feed.h"
#include "charts/ui/form_grafico.h"
#include "diagnostics/connection_log.h"
#include "plugin_fixture.h"
#include "quotes/quote_decoder.h"
#include "service/main_line_handler.h"
#include "service/qt_ports.h"
#include "service/service_session.h"
#include "velqsim_process.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// Keeps the code and description of the first item of the first subset line it sees and claims
// that line by returning true. It returns false for other line kinds, for lines not starting with
// "SUBSET:" and for every line once a code is held. For a line such as SUBSET:X:A=B|C=D the code
// is A and the description B.
class FirstBasketCode : public ServerLineSink {
public:
    bool HandleServerLine(ServerLineKind kind, std::string_view line) override {
        if (kind != ServerLineKind::Subset || line.rfind("SUBSET:", 0) != 0 || !code.empty())
            return false;
        // Skips to just past the first colon found from index 7, the position right after
        // "SUBSET:", so the field between the two colons is dropped. The item ends at the first
        // '|' and is split at its first '='.
        std::string_view rest = line.substr(line.find(':', 7) + 1);
        const std::string_view item = rest.substr(0, rest.find('|'));
        code = std::string(item.substr(0, item.find('=')));
        description = std::string(item.substr(item.find('=') + 1));
        return true;
    }
    std::string code, description;
};

// Hands each quote line to DecodeQuoteLine together with the chart feed and one decode context
// that lives as long as the handler. It counts the lines so a timeout can report how many arrived.
class QuoteDecoding : public QuoteLineHandler {
public:
    explicit QuoteDecoding(ChartQuoteFeed& feed) : feed_(feed) {}
    void HandleQuoteLine(std::string_view line) override {
        DecodeQuoteLine(line, feed_, ctx_);
        ++lines;
    }
    int lines = 0;

private:
    ChartQuoteFeed& feed_;
    DecodeContext ctx_;
};

// A session host that overrides nothing.
class NoHost : public SessionHost {};

// Owns everything the session needs. Members are destroyed in reverse order, so main and session
// go before the log, host, list and dispatcher they were given references to at construction.
struct Service {
    // The server list takes a function of a count n that returns n - 1.
    Service() : list([](std::size_t n) { return n - 1; }) {}
    QTemporaryDir work;
    TDispatcher dispatcher;
    TListaAccessServers list;
    NoHost host;
    ConnectionLog log;
    std::unique_ptr<ServiceSession> session;
    std::unique_ptr<TMainLineHandler> main;
};

TEST(ChartWindow, ChartOfALiveInstrumentWithMacdAndRsi) {
    GuiApp();
    // Starts the simulator with a rate argument of 2000; the test stops at once if it is not
    // ready.
    VelqsimProcess sim({"--rate", "2000"});
    ASSERT_TRUE(sim.Ready());

    Service s;
    // The only access server is the simulator on the loopback address at the port it reports.
    s.list.Build({"127.0.0.1:" + std::to_string(sim.AccessPort())}, {}, 9901);
    SessionTiming timing;
    timing.connect_first_ms = 50;
    s.session = std::make_unique<ServiceSession>(MakeQtSessionPorts(), s.dispatcher, s.list, s.host,
                                                 &s.log, timing);
    SessionConfig config;
    config.user_id = "demo";
    config.password = "demo";
    config.login_domain = "VLQ";
    s.session->SetConfig(config);
    s.main = std::make_unique<TMainLineHandler>(*s.session, s.dispatcher, &s.log,
                                                s.work.path().toStdString());
    // The basket sink is attached before auto-connect starts, so it sees the subset lines that
    // arrive during startup; its code is asserted non-empty once startup is done.
    FirstBasketCode basket;
    s.main->SetSink(&basket);

    // The link's sender returns false and sends nothing until the session's startup is done, and
    // otherwise sends the line on the session. LocalNowOle is the link's clock.
    ChartDataLink link(
        s.dispatcher,
        [&](std::string_view line) {
            if (!s.session->StartupDone())
                return false;
            s.session->SendLine(line);
            return true;
        },
        LocalNowOle);
    // Quotes flow from server line to main handler, then to QuoteDecoding, DecodeQuoteLine, this
    // feed and finally link.LiveTrade, which is how live trades reach the chart's history.
    ChartQuoteFeed feed([&](std::string_view code, const double* price, const double* quantity,
                            const double* time) { link.LiveTrade(code, price, quantity, time); });
    QuoteDecoding quotes(feed);
    s.main->SetQuoteHandler(&quotes);

    s.session->StartAutoConnect();
    // Waits up to 15 s for the startup to finish.
    ASSERT_TRUE(SpinUntil([&] { return s.session->StartupDone(); }, 15000));
    ASSERT_FALSE(basket.code.empty());
    // This line is built from the captured code, so it can only be sent after the basket sink has
    // filled it.
    s.session->SendLine("AS-*,+" + basket.code);

    test::ProgramFolder folder;
    // The indicators library is placed in a program folder under GrafDLL, and the type manager is
    // given that folder's path.
    folder.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
    TTypeManager types(folder.Path(), 999);
    TGrafInterface iface;
    iface.Code = basket.code;
    iface.Description = basket.description;
    iface.Types = &types;
    iface.Link = &link;
    // Period 2 is the one-minute period, as the GRAF_DS requests with 1MIN in the history tests
    // show.
    iface.Period = 2;
    iface.Today = LocalNowOle;
    TFormGrafico form(iface);
    form.resize(900, 640);
    form.show();
    TStudio* macd = form.AddStudy("MAC");
    TStudio* rsi = form.AddStudy("RSI");
    ASSERT_NE(macd, nullptr);
    ASSERT_NE(rsi, nullptr);
    EXPECT_EQ(form.Manager().PaneOwners().size(), 4u); // price, volume, MACD, RSI
    EXPECT_TRUE(form.Title().startsWith("Grafico di "));

    // Completions counts finished history answers; the first one has to arrive within 20 s before
    // anything is measured.
    ASSERT_TRUE(SpinUntil([&] { return form.Completions() > 0; }, 20000));
    const TMyDataSet* set = form.Histories().Main().FindSet(basket.code);
    ASSERT_NE(set, nullptr);
    ASSERT_GT(set->Count(), 100u);
    const HostSeries& price = *form.Manager().FindStudy("SEC1")->Lines[1].Series; // candles
    const HostSeries& macd_line = *macd->Lines[0].Series;
    const HostSeries& rsi_line = *rsi->Lines[0].Series;
    EXPECT_EQ(price.Count(), set->Count());
    // The study lines are checked for more than 50 points rather than for the full bar count.
    EXPECT_GT(macd_line.Count(), 50u);
    EXPECT_GT(rsi_line.Count(), 50u);

    // The picture holds drawn series in the plot, not only the background.
    const QImage image = form.RenderImage(QSize(800, 600));
    // Samples every third pixel of the 800 x 600 render inside x 10..718 and y 10..559, which is
    // 237 by 184 points or 43,608 in all. It counts the samples with a gray value below 200; more
    // than 500 dark samples means series were drawn.
    int dark = 0;
    for (int y = 10; y < 560; y += 3)
        for (int x = 10; x < 720; x += 3)
            dark += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    EXPECT_GT(dark, 500);

    // Live quotes extend the last bar (or open new ones) and the studies follow.
    // Right after each refresh the drawn prices equal the history.
    int consistent = 0, refreshes = 0;
    // Connected before the live wait so every refresh during it is checked. A refresh is
    // consistent when the drawn candles have as many points as the held bars and the last drawn
    // value equals the last close.
    QObject::connect(&form, &TFormGrafico::Refreshed, [&] {
        ++refreshes;
        consistent += price.Count() == set->Count() && price.y.back() == set->C.back() ? 1 : 0;
    });
    // Success needs a live refresh plus proof that a trade landed: either a new bar or a changed
    // volume on the last bar.
    const std::size_t bars = set->Count();
    const double volume_before = set->V.back();
    ASSERT_TRUE(SpinUntil(
        [&] {
            return form.LiveRefreshes() > 0 &&
                   (set->Count() > bars || set->V.back() != volume_before);
        },
        20000))
        << "quote lines " << quotes.lines;
    EXPECT_GT(refreshes, 0);
    EXPECT_EQ(consistent, refreshes);

    // The crosshair repaints the overlay only; the series layer stays cached.
    QApplication::processEvents();
    // Events are flushed just before this, so no queued repaint falls inside the measurement. This
    // is the layer render count before the mouse move.
    const int renders = form.Canvas()->LayerRenders();
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 200), QPointF(300, 200), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.Canvas(), &move);
    // repaint paints at once, so a changed layer count here would mean the crosshair re-rendered
    // the cached series layer.
    form.Canvas()->repaint();
    EXPECT_EQ(form.Canvas()->LayerRenders(), renders);
    ASSERT_TRUE(form.Canvas()->Crosshair().has_value());
    // The crosshair texts at the same point as the mouse move must both be filled.
    const auto [value_text, time_text] = form.CrosshairTexts(QPointF(300, 200));
    EXPECT_FALSE(value_text.isEmpty());
    EXPECT_FALSE(time_text.isEmpty());

    // A drag to the right zooms; a drag to the left is ignored; undo shows everything.
    const double left = form.Model().Plot().left;
    // A 200-pixel drag must leave fewer than half the bars in view and enable the scroll bar.
    EXPECT_TRUE(form.ZoomPixels(left + 300, left + 500));
    EXPECT_TRUE(form.Zoomed());
    EXPECT_TRUE(form.ScrollBar()->isEnabled());
    const double span = form.Model().XMax() - form.Model().XMin();
    EXPECT_LT(span, static_cast<double>(set->Count()) / 2);
    EXPECT_FALSE(form.ZoomPixels(left + 500, left + 300));
    form.UndoZoom();
    EXPECT_FALSE(form.ScrollBar()->isEnabled());
    // Undo shows the whole history again: the span covers nearly every bar and the scroll bar is
    // disabled.
    EXPECT_GT(form.Model().XMax() - form.Model().XMin(), static_cast<double>(set->Count()) - 2);
    form.close();
}

} // namespace
} // namespace velq::testing
