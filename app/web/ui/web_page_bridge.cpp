/*
 * Batches scripts for one service page into frames and runs the page's external object over a web
 * channel. Post and WritesPending start a 50 ms single-shot timer. Frame then joins the posted
 * text with what each registered PageWrites hands over and sends it as one runJavaScript.
 * EnableExternal injects the channel library and shim into new documents, and NavigationAccepted
 * gives or withdraws the channel for each navigation. Calls from the page arrive through
 * PageExternal at OnOpen, OnSend and OnClose, which check the document's origin and post the
 * scripts that PageBridgeState returns.
 */
#include "web/ui/web_page_bridge.h"

#include "web/ui/service_page.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>

namespace velq {

namespace {

// Puts `external` in place at once; calls made before the channel is up wait in a queue.
constexpr char kExternalShim[] = R"JS(
(function(){
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var queue = [], host = null, state = 0;
  function s(v) { return v === undefined || v === null ? '' : String(v); }
  function call(name, args) { if (host) host[name].apply(host, args); else queue.push([name, args]); }
  var ext = {
    open: function(a, b, c, d) { state = 1; call('open', [s(a), s(b), s(c), s(d)]); },
    send: function(m) { call('send', [s(m)]); },
    close: function(h) { state = 0; call('close', [s(h)]); },
    get readyState() { return state; },
    onmessage: null,
    onerror: null
  };
  try { Object.defineProperty(window, 'external', {value: ext, configurable: true, writable: true}); }
  catch (e) { window.external = ext; }
  new QWebChannel(qt.webChannelTransport, function(channel) {
    host = channel.objects.external;
    for (var i = 0; i < queue.length; i++) host[queue[i][0]].apply(host, queue[i][1]);
    queue = [];
  });
})();
)JS";

// Reads the channel library from Qt's resources; returns an empty string when the resource cannot
// be opened.
QString ChannelLibrary() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Each PageExternal call only forwards to the bridge, which holds the state and does the checks.
int PageExternal::readyState() const {
    return bridge_.external_state_.ReadyState();
}
void PageExternal::open(const QString& a, const QString& b, const QString& c, const QString& d) {
    bridge_.OnOpen(a, b, c, d);
}
void PageExternal::send(const QString& message) {
    bridge_.OnSend(message);
}
void PageExternal::close(const QString& on_close) {
    bridge_.OnClose(on_close);
}

WebPageBridge::WebPageBridge(ServicePage* page) : QObject(page), page_(page) {
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    connect(&frame_, &QTimer::timeout, this, &WebPageBridge::Frame);
}

// A writer is registered once however often it calls; its script is taken when the frame runs, not
// now.
void WebPageBridge::WritesPending(PageWrites* writes) {
    if (std::find(writers_.begin(), writers_.end(), writes) == writers_.end())
        writers_.push_back(writes);
    // The timer is not restarted while active, so a burst of writes waits at most one frame after
    // the first of them.
    if (!frame_.isActive())
        frame_.start();
}

void WebPageBridge::RemoveWrites(PageWrites* writes) {
    writers_.erase(std::remove(writers_.begin(), writers_.end(), writes), writers_.end());
}

void WebPageBridge::Post(std::string script) {
    if (script.empty())
        return;
    // Scripts are joined in posting order, one per line.
    pending_ += script;
    pending_ += '\n';
    if (!frame_.isActive())
        frame_.start();
}

void WebPageBridge::Read(const QString& script, std::function<void(const QVariant&)> done) {
    // Pending writes go out first, so the read runs after them on the page.
    Flush();
    QPointer<WebPageBridge> self(this);
    page_->runJavaScript(script, [self, done = std::move(done)](const QVariant& value) {
        // The guard drops the result once the bridge is gone.
        if (self && done)
            done(value);
    });
}

void WebPageBridge::Flush() {
    frame_.stop();
    Frame();
}

void WebPageBridge::Frame() {
    // Posted scripts come before the writers' scripts, and writers go in registration order; clear
    // leaves pending_ empty after the move.
    std::string script = std::move(pending_);
    pending_.clear();
    for (PageWrites* w : writers_)
        script += w->TakeScript();
    // Empty frames are not sent and not counted in frames_sent_.
    if (script.empty())
        return;
    ++frames_sent_;
    page_->runJavaScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())));
}

void WebPageBridge::EnableExternal() {
    if (external_enabled_)
        return;
    external_enabled_ = true;
    external_ = new PageExternal(*this);
    external_->setParent(this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("external"), external_);
    QWebEngineScript shim;
    shim.setName(QStringLiteral("velq-external"));
    // Injected at document creation and in the main frame only, so each later main-frame document
    // runs the shim before its own scripts.
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    shim.setSourceCode(ChannelLibrary() + QString::fromUtf8(kExternalShim));
    page_->scripts().insert(shim);
    // The current document gets the channel now only if it is already listed; later documents are
    // decided in NavigationAccepted.
    if (page_->IsListed())
        page_->setWebChannel(channel_);
}

void WebPageBridge::NavigationAccepted(const QUrl& url) {
    // Page text loaded from memory navigates to a data: address: the owner has already
    // announced the base address it stands for.
    if (!external_enabled_ || url.scheme() == QLatin1String("data"))
        return;
    // Any other accepted navigation closes the bridge and drops its codes before deciding whether
    // the new document gets the channel.
    ResetExternal();
    page_->setWebChannel(page_->IsListed(url) ? channel_ : nullptr);
}

void WebPageBridge::ResetExternal() {
    if (external_state_.Reset())
        emit pageCodesChanged();
    if (external_)
        emit external_->readyStateChanged();
}

bool WebPageBridge::CallerListed() const {
    // The channel went only to listed navigations; a redirect may still have left them.
    return page_->IsListed();
}

void WebPageBridge::OnOpen(const QString& a, const QString& b, const QString& c,
                           const QString& d) {
    if (!CallerListed())
        return;
    // pageCodesChanged fires only when the page held codes before this open.
    const bool had = !external_state_.Codes().empty();
    Post(external_state_.Open(a.toStdString(), b.toStdString(), c.toStdString(),
                              d.toStdString()));
    emit external_->readyStateChanged();
    if (had)
        emit pageCodesChanged();
}

void WebPageBridge::OnSend(const QString& message) {
    if (!CallerListed())
        return;
    const BridgeSendResult result = external_state_.Send(message.toStdString());
    Post(result.script);
    if (result.codes_changed)
        emit pageCodesChanged();
}

void WebPageBridge::OnClose(const QString& on_close) {
    if (!CallerListed())
        return;
    if (external_state_.Close(on_close.toStdString()))
        emit pageCodesChanged();
    emit external_->readyStateChanged();
}

void WebPageBridge::SendRecord(std::string_view code, std::string_view utf8_text) {
    // Records are dropped unless the bridge is open and the page subscribed the code.
    if (!external_state_.IsOpen() || !external_state_.Codes().Contains(code))
        return;
    Post(external_state_.MessageScript(utf8_text));
}

} // namespace velq
