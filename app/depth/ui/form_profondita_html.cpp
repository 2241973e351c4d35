#include "depth/ui/form_profondita_html.h"

#include "depth/ui/depth_binding_script.h"
#include "qtext/cp1252_qstring.h"
#include "web/json_text.h"
#include "web/ui/service_page.h"
#include "web/ui/web_context.h"
#include "web/ui/web_page_bridge.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QKeyEvent>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace velq {

TFormProfonditaHTML::TFormProfonditaHTML(DepthWindowsOwner& owner, WebContext& web,
                                         const QuoteFormatter& formatter, QWidget* parent)
    : QWidget(parent, Qt::Tool), owner_(owner) {
    // The window deletes itself when closed; the destructor's cleanup therefore runs on every
    // close.
    setObjectName(QStringLiteral("TFormProfonditaHTML"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating); // raising it never takes the focus
    resize(500, 190);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    view_->setObjectName(QStringLiteral("PanelWeb"));
    // The page's own menu would offer navigation; the window offers its recording instead.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    record_action_ = new QAction(QStringLiteral("Registra book..."), view_);
    record_action_->setObjectName(QStringLiteral("ActionRegistraBook"));
    // One action both starts and stops: while recording it stops at once, otherwise it asks for a
    // file first.
    connect(record_action_, &QAction::triggered, this, [this] {
        if (recording_) {
            StopRecording();
            return;
        }
        // The dialog is opened non-modally and frees itself on close; recording starts only if a
        // file is actually chosen.
        auto* dialog = new QFileDialog(this, QStringLiteral("Registra book"), QString(),
                                       QStringLiteral("File CSV (*.csv)"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        connect(dialog, &QFileDialog::fileSelected, this,
                [this](const QString& file) { StartRecording(file); });
        dialog->open();
    });
    view_->addAction(record_action_);
    web_page_ = new ServicePage(web.Profile(), web.Origins(), view_);
    web_page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    web_page_->SetNavigationFilter([this](const QUrl& url, QWebEnginePage::NavigationType type,
                                          bool main_frame) {
        return Navigation(url, static_cast<int>(type), main_frame);
    });
    view_->setPage(web_page_);
    layout->addWidget(view_);
    bridge_ = new WebPageBridge(web_page_);
    // The window is the page's host, so the DepthPage calls back into the overrides below
    // (captions, pending writes, snapshots, lock checks).
    page_ = std::make_unique<DepthPage>(static_cast<DepthPageHost&>(*this), formatter);
    connect(web_page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // loading_ is true only after LoadPage, so a load that did not come from LoadPage, or any
        // load after binding, never binds again.
        if (ok && loading_)
            Bind();
    });
    follow_timer_.setSingleShot(true);
    // Single-shot timer: FollowTick returns the next delay, and a zero or negative delay ends the
    // following until SegueRiga starts it again.
    connect(&follow_timer_, &QTimer::timeout, this, [this] {
        if (!lookup_)
            return;
        if (const int next = page_->FollowTick(lookup_); next > 0)
            follow_timer_.start(next);
    });
}

TFormProfonditaHTML::~TFormProfonditaHTML() {
    // Closing while recording still saves the file, and a failed save still shows its message.
    if (recording_)
        StopRecording();
    // Unregistering the page's writes keeps the bridge from reaching a DepthPage that is about to
    // be destroyed.
    bridge_->RemoveWrites(&page_->Writes());
    owner_.DepthCodesChanged();
}

bool TFormProfonditaHTML::LoadPage(const QByteArray& html, const QString& base_url,
                                   QString& why) {
    // The check uses >, so a page of exactly kMaxPageBytes is still accepted.
    if (html.size() > kMaxPageBytes) {
        why = QStringLiteral("La pagina supera 1 MB.");
        return false;
    }
    QUrl base(base_url);
    // Pages from disk never get a file: address (it would open the user's files to them).
    if (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https"))
        base = QUrl();
    // Set before setHtml so that Navigation lets this navigation through and loadFinished then
    // calls Bind.
    loading_ = true;
    // The service writes its pages in the program's 8-bit text; a UTF-8 page reads as such.
    const std::string_view bytes(html.constData(), static_cast<std::size_t>(html.size()));
    web_page_->setHtml(IsValidUtf8(bytes) ? QString::fromUtf8(html) : FromCp(bytes), base);
    return true;
}

bool TFormProfonditaHTML::Navigation(const QUrl& url, int type, bool main_frame) {
    if (url.scheme() == QLatin1String("vlq") && url.host() == QLatin1String("depth")) {
        const QUrlQuery query(url);
        const QString what = url.path().mid(1);
        page_->FollowLink(("#" + what).toStdString(),
                          query.queryItemValue(QStringLiteral("lock"), QUrl::FullyDecoded)
                              .toStdString(),
                          query.queryItemValue(QStringLiteral("show"), QUrl::FullyDecoded)
                              .toStdString());
        return false;
    }
    // Only the page text the window loads itself; once bound, nothing navigates.
    return loading_ && !page_->Active() && main_frame &&
           type != static_cast<int>(QWebEnginePage::NavigationTypeLinkClicked) &&
           type != static_cast<int>(QWebEnginePage::NavigationTypeFormSubmitted);
}

void TFormProfonditaHTML::Bind() {
    // Cleared first so that any later load neither binds nor passes the navigation filter.
    loading_ = false;
    // Pull mode is read once, at bind time, and passed into the script's answer handler.
    const bool pull = owner_.PullMode();
    bridge_->Read(DepthBindingScript(), [this, pull](const QVariant& answer) {
        page_->Bind(ReadDepthBinding(answer, pull));
        // Writes queued before the binding existed are sent only now, and only after that is the
        // owner told that the set of codes changed.
        bridge_->Flush();
        owner_.DepthCodesChanged();
        emit bound();
    });
}

void TFormProfonditaHTML::SegueRiga(
    const std::string& code,
    std::function<std::optional<DepthPage::RowFacts>(std::string_view)> lookup) {
    // The lookup is kept for every following tick, not just for this call.
    lookup_ = std::move(lookup);
    page_->SegueRiga(code);
    follow_timer_.start(DepthPage::kFollowDelayMs);
}

void TFormProfonditaHTML::StartRecording(const QString& file) {
    recording_ = std::make_unique<BookRecording>(file.toStdString());
    BookRecording* recording = recording_.get();
    // The raw pointer stays valid because StopRecording removes this recorder before it destroys
    // the recording.
    page_->SetRecorder([recording](const DepthPage::Change& change) {
        recording->Add(QDateTime::currentMSecsSinceEpoch(), change);
    });
    record_action_->setText(QStringLiteral("Ferma registrazione book"));
}

bool TFormProfonditaHTML::StopRecording() {
    if (!recording_)
        return true;
    // The recorder is detached before saving, so no change is added while the file is being
    // written.
    page_->SetRecorder(nullptr);
    std::string why;
    const bool ok = recording_->Save(&why);
    if (!ok)
        owner_.ShowMessage(this, QStringLiteral("Impossibile scrivere il file %1 (%2).")
                                     .arg(QString::fromStdString(recording_->File().string()),
                                          QString::fromStdString(why)));
    // The recording is dropped whether or not the save worked, and the menu text goes back to its
    // start state.
    recording_.reset();
    record_action_->setText(QStringLiteral("Registra book..."));
    return ok;
}

void TFormProfonditaHTML::keyPressEvent(QKeyEvent* event) {
    // F5 sends the same line as RequestSnapshot, but only in pull mode and only when the page has
    // a code. The key is then passed on to QWidget.
    if (event->key() == Qt::Key_F5 && owner_.PullMode() && !page_->Code().empty())
        owner_.SendLine("XS+" + page_->Code() + "!");
    QWidget::keyPressEvent(event);
}

bool TFormProfonditaHTML::OtherLockedWithCode(std::string_view code) const {
    // Passing this as self lets the owner leave this window out when it looks at the others.
    return owner_.OtherLockedWithCode(this, code);
}
bool TFormProfonditaHTML::OtherUnlocked() const {
    return owner_.OtherUnlocked(this);
}
void TFormProfonditaHTML::ShowMessage(const std::string& text) {
    owner_.ShowMessage(this, QString::fromStdString(text));
}
void TFormProfonditaHTML::WritesPending() {
    bridge_->WritesPending(&page_->Writes());
}
void TFormProfonditaHTML::CaptionChanged(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}
void TFormProfonditaHTML::LayoutApplied() {
    bridge_->Read(DepthMainSizeScript(), [this](const QVariant& answer) {
        // The script answers "w,h". For "480,170" the window becomes 484 by 174; a malformed
        // answer or a size that is not positive leaves the window as it is.
        const QStringList size = answer.toString().split(QLatin1Char(','));
        if (size.size() != 2)
            return;
        const int w = size[0].toInt(), h = size[1].toInt();
        if (w > 0 && h > 0)
            resize(w + 4, h + 4);
    });
}
bool TFormProfonditaHTML::SnapshotAllowed() const {
    return owner_.SnapshotAllowed();
}
void TFormProfonditaHTML::RequestSnapshot(const std::string& code) {
    owner_.SendLine("XS+" + code + "!");
}
void TFormProfonditaHTML::ActiveSetChanged() {
    owner_.DepthCodesChanged();
}

} // namespace velq
