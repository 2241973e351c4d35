#pragma once
// The alerts of the logged-in user, without windows: the book and its file, the quote
// consumer, news alerts from headlines, the mail queue with the service's answers, and the
// delivery log. What fired is announced after the line that fired it (alertsFired), so the
// windows react outside the decoder; saves are coalesced into one per turn of the event loop.
#include "alerts/alert_book.h"
#include "alerts/alert_mail.h"
#include "alerts/alert_quote_sink.h"
#include "alerts/alert_texts.h"
#include "alerts/delivery_log.h"
#include "service/server_line_router.h"

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class AlertCentre final : public QObject {
    Q_OBJECT
public:
    struct Setup {
        std::function<void(std::string_view line)> send; // a protocol line to the service
        std::function<void(const std::string& cp1252)> status;
        std::function<void(const std::string& kind, const std::string& text)> log;
        std::function<std::int64_t()> clock_ms; // monotonic; default: steady clock
        AlertNumberStyle style;
        std::string mail_domain = "alert.velquote.invalid";
    };

    explicit AlertCentre(Setup setup, QObject* parent = nullptr);
    ~AlertCentre() override;

    AlertBook& Book() { return book_; }
    const AlertBook& Book() const { return book_; }
    AlertQuoteSink& Sink() { return sink_; }
    const AlertNumberStyle& Style() const { return setup_.style; }
    AlertMailQueue& Mails() { return mails_; }
    DeliveryLog& Deliveries() { return deliveries_; }

    // CaricaAlert for a user: the list from "tabelle" of `user_dir`, the pending mails, the
    // delivery log. `message` gets what the user must be told (cp1252), else "".
    void Open(const std::filesystem::path& user_dir, std::string user, std::string login_domain,
              std::string& message);
    bool IsOpen() const { return !tabelle_.empty(); }
    // Limited mode: nothing is saved.
    void SetSavesAllowed(bool allowed) { saves_allowed_ = allowed; }
    // SalvaAlert at the next turn of the event loop (once for many requests).
    void RequestSave();
    // SalvaAlert now; false when refused or failed (logged).
    bool SaveNow();

    // SENDSMTP answers and headlines; true when taken.
    bool HandleServerLine(ServerLineKind kind, std::string_view line);
    // InviaMailAlert (the session's 2 s tick).
    void InviaMailAlert(bool online);
    void SessionStateChanged(bool online);

    // The fired alerts of a line: mails queued, the list saved, then alertsFired.
    void Fired(std::vector<AlertBook::Id> ids);
    void LogDelivery(const std::string& text);
    // A mail for the queue, written to the pending file at once.
    void QueueMail(AlertMail mail);

signals:
    void alertsFired(const std::vector<velq::AlertBook::Id>& ids);

private:
    void SaveMails();
    void Status(const std::string& text);
    void Log(const std::string& kind, const std::string& text);

    Setup setup_;
    AlertBook book_;
    AlertQuoteSink sink_;
    AlertMailQueue mails_;
    DeliveryLog deliveries_;
    std::filesystem::path tabelle_;
    std::string user_, login_domain_;
    bool saves_allowed_ = true;
    bool saves_blocked_ = false; // an unreadable file could not be put aside
    bool save_queued_ = false;
};

} // namespace velq
