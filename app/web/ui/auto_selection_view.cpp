/*
 * Shows the auto-selection page and turns its "vlq" navigations into answered signals. A relay
 * script, injected at document creation, rewrites each cancelable "vlq:" navigation to
 * "vlq:answer?" plus the encoded address. The page's navigation filter then cancels every vlq
 * navigation and decodes an answer only from the main frame of a listed page. Loads of vlq
 * addresses are ignored. A finished page becomes ready only after a script check finds
 * verifySelection and showMask, and that readiness gates RunScript.
 */
#include "web/ui/auto_selection_view.h"

#include "base/ascii.h"
#include "web/ui/service_page.h"
#include "web/ui/web_context.h"

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace velq {

namespace {
// The window flag prevents a second install, and "vlq:answer?" addresses pass through untouched so
// the relay does not loop on its own navigation.
constexpr char kAnswerRelay[] = R"JS(
(function(){
  if (!window.navigation || window.__velqAnswers) return;
  window.__velqAnswers = true;
  navigation.addEventListener('navigate', function(e) {
    var u = e.destination.url;
    if (!e.cancelable || u.slice(0, 4).toLowerCase() != 'vlq:' ||
        u.slice(0, 11).toLowerCase() == 'vlq:answer?') return;
    e.preventDefault();
    location.href = 'vlq:answer?' + encodeURIComponent(u);
  });
})();
)JS";
} // namespace

AutoSelectionView::AutoSelectionView(WebContext& web, const std::string& url, QWidget* parent)
    : QWebEngineView(parent), page_(new ServicePage(web.Profile(), web.Origins(), this)) {
    setObjectName(QStringLiteral("AutoSelectionPage"));
    QWebEngineScript relay;
    relay.setName(QStringLiteral("velq-answers"));
    relay.setInjectionPoint(QWebEngineScript::DocumentCreation);
    relay.setWorldId(QWebEngineScript::MainWorld);
    relay.setRunsOnSubFrames(false);
    relay.setSourceCode(QString::fromLatin1(kAnswerRelay));
    page_->scripts().insert(relay);
    // The filter's result decides whether a navigation proceeds, and Navigation returns true only
    // for schemes other than vlq.
    page_->SetNavigationFilter(
        [this](const QUrl& u, QWebEnginePage::NavigationType, bool main_frame) {
            return Navigation(u, main_frame);
        });
    setPage(page_);
    // The answers are navigations the program cancels: their end says nothing of the page.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                if (info.url().scheme() == QLatin1String("vlq") ||
                    info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                // An error page counts as a failed load even when its status is succeeded.
                LoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                             !info.isErrorPage());
            });
    load(QUrl(QString::fromStdString(web.ExpandForPage(url))));
}

bool AutoSelectionView::Navigation(const QUrl& url, bool main_frame) {
    if (url.scheme() != QLatin1String("vlq"))
        return true;
    // Answers from subframes or from unlisted pages are cancelled without a signal.
    if (!main_frame || !page_->IsListed())
        return false;
    std::optional<AutoSelectionAnswer> answer;
    if (url.path() == QLatin1String("answer")) {
        const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
        // A query that fails percent decoding still produces a Refused answer, so the listener
        // hears back.
        if (const auto raw = PercentDecode(std::string_view(query.constData(),
                                                            static_cast<std::size_t>(query.size()))))
            answer = ParseAutoSelectionAnswer(*raw);
        else
            answer = AutoSelectionAnswer{AutoSelectionAnswer::Kind::Refused, 0, {}};
    } else if (url.isValid()) {
        // An engine without the relay: the address as it arrived.
        answer = ParseAutoSelectionAnswer(url.toString(QUrl::FullyEncoded).toStdString());
    }
    if (answer)
        emit answered(*answer);
    return false;
}

void AutoSelectionView::LoadFinished(bool ok) {
    // ready_ drops at every load end, so RunScript stays blocked until the check below succeeds.
    ready_ = false;
    if (!ok || !page_->IsListed()) {
        emit pageLoaded(false);
        return;
    }
    // An error page of the server loads too: the page counts only when it has the scripts.
    QPointer<AutoSelectionView> self(this);
    // The result arrives later; the QPointer lets the callback see that the view was destroyed in
    // the meantime and do nothing.
    page_->runJavaScript(QStringLiteral("typeof verifySelection === 'function' && "
                                        "typeof showMask === 'function'"),
                         [self](const QVariant& v) {
                             if (!self)
                                 return;
                             self->ready_ = v.toBool();
                             emit self->pageLoaded(self->ready_);
                         });
}

void AutoSelectionView::RunScript(const std::string& script) {
    // IsListed is tested again, as the page may have moved to another origin since it became
    // ready.
    if (ready_ && page_->IsListed())
        page_->runJavaScript(QString::fromStdString(script));
}

} // namespace velq
