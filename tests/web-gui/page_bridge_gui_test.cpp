// The bridge in a real page: one script per frame, `external` for listed origins only, and
// nothing a page sends reaching the codes unchecked.
#include "page_eval.h"
#include "spin_until.h"
#include "web/ui/service_page.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace velq {
namespace {

using testing::SpinUntil;

// One WebContext and one temporary folder are shared by every test in the suite. owner_ is a plain
// QObject handed to each ServicePage.
class PageBridgeGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        WebContext::Setup setup;
        setup.data_dir = dir_->path() + "/web";
        // The tag is appended to the profile's user agent, which the last test checks.
        setup.version_tag = QStringLiteral(" VelqApp 1.0");
        web_ = new WebContext(std::move(setup), nullptr);
        // Only this exact scheme, host and port is listed. The unlisted-page test relies on that.
        web_->Origins().AddUrl("http://127.0.0.1:8765/");
    }

    // A page shown at `base`, loaded and with `external` either set up or known absent.
    struct Shown {
        ServicePage* page;
        WebPageBridge* bridge;
    };
    Shown Show(const QString& html, const QString& base) {
        auto* page = new ServicePage(web_->Profile(), web_->Origins(), &owner_);
        auto* bridge = new WebPageBridge(page);
        bridge->EnableExternal();
        // Every navigation is allowed, and each main-frame navigation is reported to the bridge.
        page->SetNavigationFilter(
            [bridge](const QUrl& url, QWebEnginePage::NavigationType, bool main_frame) {
                if (main_frame)
                    bridge->NavigationAccepted(url);
                return true;
            });
        bool loaded = false;
        QObject::connect(page, &QWebEnginePage::loadFinished, [&loaded](bool) { loaded = true; });
        // setHtml loads no URL of its own, so the base is reported as accepted before loading.
        bridge->NavigationAccepted(QUrl(base)); // what the page text stands for
        page->setHtml(html, QUrl(base));
        // On timeout the expectation fails but the page is still returned, so the test goes on.
        EXPECT_TRUE(SpinUntil([&] { return loaded; }, 60000));
        return {page, bridge};
    }
    QString Eval(WebPageBridge* bridge, const QString& script) {
        return testing::Eval(*bridge, script);
    }

    QObject owner_;
    static QTemporaryDir* dir_;
    static WebContext* web_;
};
QTemporaryDir* PageBridgeGui::dir_ = nullptr;
WebContext* PageBridgeGui::web_ = nullptr;

// start() opens external with onMsg as the handler, then sends a subscription to two codes, a send
// that contains CR LF and a second command, and "?".
const char kFeedPage[] = R"(<html><body><div id="a">-</div><div id="b">-</div><script>
window.got = [];
function onMsg(t) { window.got.push(t); }
function start() {
  external.open('', 'onMsg', '', '');
  external.send('AS+A1,+A2');
  external.send('AS+A3\r\nSENDSMTP x');
  external.send('?');
}
</script></body></html>)";

TEST_F(PageBridgeGui, ListedPageGetsExternalAndCodesArePlainCodes) {
    const Shown s = Show(QString::fromLatin1(kFeedPage), "http://127.0.0.1:8765/feed.html");
    int changes = 0;
    QObject::connect(s.bridge, &WebPageBridge::pageCodesChanged, [&changes] { ++changes; });
    EXPECT_EQ(Eval(s.bridge, "typeof window.external.open"), "function");
    s.page->runJavaScript(QStringLiteral("start()"));
    // Only A1 and A2 arrive, so the send that contains CR LF adds no code at all.
    ASSERT_TRUE(SpinUntil([&] { return s.bridge->External().Codes().size() == 2; }, 20000));
    EXPECT_EQ(s.bridge->External().Codes().Codes(), (std::vector<std::string>{"A1", "A2"}));
    // The handler's only message so far is "!" followed by CR.
    ASSERT_TRUE(SpinUntil([&] { return Eval(s.bridge, "window.got.join('|')") == "!\r"; }, 5000));
    // The page's codes changed once, for the one accepted subscription.
    EXPECT_EQ(changes, 1);
    // A record of a subscribed code reaches the handler, with a CR; others do not.
    s.bridge->SendRecord("A1", "A1|r1,55|\"q\"");
    s.bridge->SendRecord("B9", "B9|r2");
    // B9 was never subscribed, so only the A1 record adds to got. It arrives with a CR appended.
    ASSERT_TRUE(SpinUntil([&] { return Eval(s.bridge, "window.got.length") == "2"; }, 5000));
    EXPECT_EQ(Eval(s.bridge, "window.got[1]"), "A1|r1,55|\"q\"\r");
    // readyState is 1 once external is open.
    EXPECT_EQ(Eval(s.bridge, "String(window.external.readyState)"), "1");
}

TEST_F(PageBridgeGui, UnlistedPageHasNoExternal) {
    // "localhost" is not the listed "127.0.0.1", and another port is another origin.
    for (const char* base : {"http://localhost:8765/feed.html", "http://127.0.0.1:9/feed.html"}) {
        SCOPED_TRACE(base);
        // With an unlisted origin, neither external nor the qt object exists in the page.
        const Shown s = Show(QString::fromLatin1(kFeedPage), QString::fromLatin1(base));
        EXPECT_EQ(Eval(s.bridge, "typeof (window.external && window.external.open)"), "undefined");
        EXPECT_EQ(Eval(s.bridge, "typeof qt"), "undefined");
        // start() throws on the missing external, so the try/catch swallows the error.
        s.page->runJavaScript(QStringLiteral("try{start()}catch(e){}"));
        // This waits 300 ms for any stray message before checking that no codes were added.
        SpinUntil([] { return false; }, 300);
        EXPECT_TRUE(s.bridge->External().Codes().empty());
    }
}

TEST_F(PageBridgeGui, WritesOfAFrameGoOutAsOneScript) {
    // The base is unlisted, which shows that page writes go through the bridge even without
    // external.
    const Shown s = Show(QString::fromLatin1(kFeedPage), "http://localhost:1/");
    PageWrites writes;
    const std::size_t before = s.bridge->FramesSent();
    // 1000 writes to two ids: the last odd i, 999, goes to "a", and the last even i, 998, goes to
    // "b".
    for (int i = 0; i < 1000; ++i) {
        writes.SetText(PageTarget::Id(i % 2 ? "a" : "b"), std::to_string(i));
        s.bridge->WritesPending(&writes);
    }
    ASSERT_TRUE(SpinUntil([&] { return s.bridge->FramesSent() > before; }, 5000));
    // The test waits two more frame periods to show that no second frame follows the first.
    SpinUntil([] { return false; }, 2 * WebPageBridge::kFrameMs);
    EXPECT_EQ(s.bridge->FramesSent(), before + 1);
    EXPECT_EQ(Eval(s.bridge, "document.getElementById('a').textContent + ',' + "
                             "document.getElementById('b').textContent"),
              "999,998");
    // The writes object is local, so it is removed from the bridge before it goes out of scope.
    s.bridge->RemoveWrites(&writes);
}

TEST_F(PageBridgeGui, ProfileCarriesTheVersionTagAndAPrivateFolder) {
    EXPECT_TRUE(web_->Profile()->httpUserAgent().endsWith(" VelqApp 1.0"));
    const QFileInfo info(dir_->path() + "/web");
    // The data folder must not be readable by group or others, nor searchable by others.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

} // namespace
} // namespace velq
