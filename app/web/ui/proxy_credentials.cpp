/*
 * Answers the web engine's proxy questions from credentials kept per proxy host for the run. When
 * none are usable, it queues the asking page and opens a non-modal dialog. Answer uses the time
 * since an entry was last given to decide whether a repeated question means refusal. The dialog's
 * finished handler either calls Provide, which stores the entry and reloads the queued pages, or
 * drops that host's queue.
 */
#include "web/ui/proxy_credentials.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWidget>

namespace velq {

namespace {
qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

ProxyCredentials::ProxyCredentials(QWidget* parent_window, QObject* parent)
    : QObject(parent), window_(parent_window), started_ms_(NowMs()) {}

ProxyCredentials::~ProxyCredentials() {
    // Nothing typed outlives the object.
    for (auto& [host, entry] : known_) {
        // Overwrites the strings' characters in place before the map frees them.
        entry.password.fill(QChar(0));
        entry.user.fill(QChar(0));
    }
}

bool ProxyCredentials::Answer(QWebEnginePage* page, const QString& host, QAuthenticator* auth) {
    const auto it = known_.find(host);
    // Times are counted from construction, so -1 can mark an entry that was never handed out.
    const qint64 now = NowMs() - started_ms_;
    if (it != known_.end()) {
        Entry& e = it->second;
        // Example: credentials given at 2000 ms and asked for again at 5000 ms differ by 3000,
        // within the 10000 ms limit, so they count as refused. A question at 15000 ms gives them
        // again and restamps given_at.
        if (e.given_at < 0 || now - e.given_at > kRefusedWithinMs) {
            e.given_at = now;
            auth->setUser(e.user);
            auth->setPassword(e.password);
            return true;
        }
        // Asked again right after they were given: the proxy refused them.
        e.password.fill(QChar(0));
        known_.erase(it);
    }
    // A null page is still asked about, but nothing reloads for it; QPointer entries clear
    // themselves when a page is destroyed.
    if (page)
        waiting_[host].emplace_back(page);
    // Only one dialog per host; later questions just join the queue.
    if (!Asking(host))
        Ask(host);
    return false;
}

void ProxyCredentials::Provide(const QString& host, const QString& user,
                               const QString& password) {
    // given_at -1 makes the first question after the reload use these credentials without the
    // refusal check.
    known_[host] = Entry{user, password, -1};
    asking_.erase(host);
    // The list is moved out before reloading, because each reload can call Answer again for the
    // same host.
    std::vector<QPointer<QWebEnginePage>> pages = std::move(waiting_[host]);
    waiting_.erase(host);
    for (const QPointer<QWebEnginePage>& page : pages)
        if (page)
            page->triggerAction(QWebEnginePage::Reload);
}

void ProxyCredentials::Ask(const QString& host) {
    asking_[host] = true;
    emit asked(host);
    auto* dialog = new QDialog(window_);
    dialog->setObjectName(QStringLiteral("ProxyLoginDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Autenticazione proxy"));
    auto* text = new QLabel(
        QStringLiteral("Il proxy %1 richiede nome utente e password per mostrare le pagine.")
            .arg(host),
        dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* user = new QLineEdit(dialog);
    user->setObjectName(QStringLiteral("ProxyUser"));
    auto* password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("ProxyPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Nome utente:"), user);
    form->addRow(QStringLiteral("&Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QPointer<ProxyCredentials> self(this);
    connect(dialog, &QDialog::finished, this, [self, host, user, password](int result) {
        if (!self)
            return;
        // An empty user name counts as a refusal too.
        if (result == QDialog::Accepted && !user->text().isEmpty()) {
            self->Provide(host, user->text(), password->text());
        } else {
            // Refused: the pages stay as they failed; the next load asks again.
            self->asking_.erase(host);
            self->waiting_.erase(host);
        }
        password->clear();
    });
    dialog->open();
}

} // namespace velq
