/*
 * Connects the alert book to its file, the quote sink, headlines from the service, the outgoing
 * mail queue and the delivery log of one user. Alerts fired by a quote or a headline are passed to
 * Fired through a zero-delay single-shot timer, so logging, mail queuing and saving run after the
 * current line. Saves go through RequestSave, which schedules a single SaveNow. Open must come
 * first: SaveNow refuses while tabelle_ or user_ is empty, and both Open and the destructor flush
 * a queued save so it reaches the directory it belongs to.
 */
#include "alerts/alert_centre.h"

#include "alerts/alert_file.h"
#include "base/ascii.h"
#include "base/atomic_file.h"
#include "service/headline.h"

#include <QDateTime>
#include <QTimer>
#include <chrono>
#include <system_error>

namespace velq {

// sink_ gets a reference to book_, which works because book_ is declared, and so constructed,
// before sink_.
AlertCentre::AlertCentre(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)),
      sink_(book_, [this](std::vector<AlertBook::Id> ids) {
          // After the line: nothing that shows or saves runs inside the decoder.
          QTimer::singleShot(0, this,
                             [this, ids = std::move(ids)]() mutable { Fired(std::move(ids)); });
      }) {
    if (!setup_.clock_ms)
        setup_.clock_ms = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
}

AlertCentre::~AlertCentre() {
    if (save_queued_)
        SaveNow();
}

void AlertCentre::Open(const std::filesystem::path& user_dir, std::string user,
                       std::string login_domain, std::string& message) {
    if (save_queued_)
        SaveNow(); // the previous user's list first
    tabelle_ = user_dir / "tabelle";
    user_ = std::move(user);
    login_domain_ = std::move(login_domain);
    std::error_code ec;
    // The error is dropped; CaricaAlert finds no files in a missing directory and returns an empty
    // list.
    std::filesystem::create_directories(tabelle_, ec);
    AlertLoadResult r = CaricaAlert(tabelle_);
    book_.Assign(std::move(r.alerts));
    // A blocked flag from the load holds until the next Open.
    saves_blocked_ = r.saves_blocked;
    message = r.message;
    if (!r.message.empty())
        Log("ERR", r.message + (r.moved_to.empty() ? std::string(" (left in place)")
                                                   : " (moved to " + r.moved_to.string() + ")"));
    deliveries_.Open(user_dir / "alert-deliveries.log");
    // The queue is emptied before the pending file is read, so one user's mails never carry over
    // to the next.
    mails_ = AlertMailQueue{};
    std::string pending;
    // Without a pending file the queue stays empty.
    if (ReadWholeFile(tabelle_ / "alert-mail.pending", pending, nullptr))
        mails_.Parse(pending);
}

void AlertCentre::RequestSave() {
    // Many requests in one turn of the event loop lead to one save.
    if (save_queued_)
        return;
    save_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        // SaveNow may already have run, from Open or a direct call, and cleared the flag; then
        // there is nothing to do.
        if (save_queued_)
            SaveNow();
    });
}

bool AlertCentre::SaveNow() {
    // Cleared first, so a refused or failed save is not retried by the queued timer.
    save_queued_ = false;
    if (tabelle_.empty() || !saves_allowed_ || user_.empty())
        return false;
    // Writing would replace the unreadable file that is still in place.
    if (saves_blocked_) {
        Log("ERR", "alert.xml not saved: the unreadable file could not be put aside");
        return false;
    }
    std::string error;
    if (!SalvaAlert(tabelle_, book_.Alerts(), &error)) {
        Log("ERR", "alert.xml not saved: " + error);
        Status("Alert non salvati: " + error);
        return false;
    }
    return true;
}

void AlertCentre::SaveMails() {
    if (tabelle_.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(tabelle_, ec);
    std::string error;
    if (!WriteFileAtomically(tabelle_ / "alert-mail.pending", mails_.Serialize(), &error))
        Log("ERR", "alert-mail.pending not saved: " + error);
}

bool AlertCentre::HandleServerLine(ServerLineKind kind, std::string_view line) {
    switch (kind) {
    case ServerLineKind::SendSmtpOk: {
        std::string status;
        // What follows the first 12 bytes goes to the queue, and trimmed to the log.
        if (mails_.OnOk(line.substr(12), status)) {
            SaveMails();
            LogDelivery("mail delivered to the service for " + std::string(Trim(line.substr(12))));
        }
        Status(status);
        return true;
    }
    case ServerLineKind::SendSmtpError: {
        // Example: a rest of "a@b|quota" gives address "a@b" and reason "quota"; with no bar the
        // whole rest is the address and the reason is empty.
        const std::string_view rest = line.substr(15);
        const std::size_t bar = rest.find('|');
        const std::string_view address = rest.substr(0, bar);
        const std::string_view reason =
            bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        std::string status;
        if (mails_.OnError(address, reason, status))
            SaveMails();
        LogDelivery("mail refused: " + status);
        Status(status);
        return true;
    }
    case ServerLineKind::Headline: {
        std::string why;
        const auto h = ParseHeadline(line, &why);
        if (!h) {
            Log("WARNING", "headline not read: " + why);
            return true;
        }
        // Only headlines of kind 'I' are matched, and not at all while the book is empty.
        if (h->kind == 'I' && !book_.empty()) {
            std::vector<AlertBook::Id> fired;
            book_.ControllaAlertNotizia(h->instruments, h->title, fired);
            if (!fired.empty())
                QTimer::singleShot(0, this, [this, fired = std::move(fired)]() mutable {
                    Fired(std::move(fired));
                });
        }
        return true;
    }
    default:
        // False lets the caller pass the line to another handler.
        return false;
    }
}

void AlertCentre::InviaMailAlert(bool online) {
    const std::string sender = AlertSenderAddress(user_, login_domain_, setup_.mail_domain);
    // The pending file is rewritten only when Tick changed the size of the queue.
    const std::size_t before = mails_.size();
    AlertMailQueue::Step step = mails_.Tick(setup_.clock_ms(), online, sender);
    if (step.line && setup_.send)
        setup_.send(*step.line);
    if (!step.log.empty()) {
        Log("WARNING", step.log);
        LogDelivery(step.log);
    }
    if (!step.status.empty())
        Status(step.status);
    if (mails_.size() != before)
        SaveMails();
}

void AlertCentre::SessionStateChanged(bool online) {
    if (!online)
        mails_.ConnectionLost();
}

void AlertCentre::Fired(std::vector<AlertBook::Id> ids) {
    for (const AlertBook::Id id : ids) {
        const TDatiAlert* a = book_.Find(id);
        // Between the firing line and this call, the alert may have been removed, edited or
        // re-armed.
        if (a == nullptr || a->Stato != kStateFired)
            continue; // deleted or re-armed meanwhile
        LogDelivery("alert fired: " + a->Codice + " " + StateText(*a, setup_.style));
        if ((a->Segnalazione & kSignalMail) && !a->Email.empty()) {
            QueueMail({a->Email, MailSubject(*a), MailBody(*a, setup_.style)});
            LogDelivery("mail queued for " + a->Email);
        }
    }
    // The saved file stores fired alerts as disabled.
    RequestSave();
    // The signal carries every id received, including those skipped above.
    emit alertsFired(ids);
}

void AlertCentre::QueueMail(AlertMail mail) {
    mails_.Push(std::move(mail));
    // Written at once, so a queued mail is still there after a restart.
    SaveMails();
}

void AlertCentre::LogDelivery(const std::string& text) {
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    deliveries_.Append(stamp, text);
}

void AlertCentre::Status(const std::string& text) {
    if (setup_.status)
        setup_.status(text);
}

void AlertCentre::Log(const std::string& kind, const std::string& text) {
    if (setup_.log)
        setup_.log(kind, text);
}

} // namespace velq
