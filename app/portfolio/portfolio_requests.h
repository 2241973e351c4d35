#pragma once
// The portfolio's changes to the service: one queue, one command in flight, each with a
// deadline and a callback. The service answers changes without a tag ("PORTF:OK", or a
// "SHOWMSG:" naming PORTF), so answers are matched to the one command in flight; a command left
// unanswered is never taken as done: the lists are asked for again and every portfolio answer
// is ignored until they are back, so a late answer cannot be credited to the next command.
#include "portfolio/portfolio_book.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace velq {

enum class PortfolioOutcome {
    Accepted, // "PORTF:OK": applied to the lists
    Refused,  // the service's message says why; nothing applied
    NoAnswer, // nothing applied; the lists were asked for again
    NotSent,  // offline, a malformed record or an earlier step failed; nothing sent
};

class PortfolioRequests final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDeadlineMs = 30000;
    static constexpr const char* kNoAnswerText =
        "Il servizio non ha risposto: il portafoglio \xE8 stato ricaricato.";

    using Done = std::function<void(PortfolioOutcome outcome, const std::string& message)>;
    struct Setup {
        // Sends one line; false when there is no session to send it on.
        std::function<bool(const std::string& line)> send;
        std::function<std::string()> domain; // LoginDomain
        std::function<void(const std::string& kind, const std::string& text)> log;
        int deadline_ms = kDeadlineMs;
    };

    explicit PortfolioRequests(Setup setup, QObject* parent = nullptr);

    PortfolioBook& Book() { return book_; }
    const PortfolioBook& Book() const { return book_; }
    void SetDeadlineMs(int ms) { setup_.deadline_ms = ms; }

    void AggiungiConto(TPortafAcct account, Done done);
    // The account and its movements go together on the service; locally only after its OK.
    void EliminaConto(std::string nome, Done done);
    void AggiungiMovimento(TPortafMov movement, Done done);
    // Every movement of the account with that number, one command each, newest first; stops at
    // the first that is not accepted.
    void EliminaMovimenti(std::string conto, std::string id, Done done);
    // Asks for both lists again (PORTF-ACCTS, PORTF-MOVS).
    void Ricarica();

    // A command in flight or waiting, or the lists being reloaded after a silence.
    bool Busy() const { return in_flight_ || !queue_.empty() || reloading_; }

    // A portfolio line routed by the main handler (list lines, "PORTF:OK", "SHOWMSG:..PORTF..").
    bool HandleLine(std::string_view line);
    // Offline: every pending command ends NotSent.
    void SessionLost();
    // Online again: the lists are asked for when a command's fate was lost with the link.
    void SessionOnline();

signals:
    // The lists changed (a reload ended, or an accepted change was applied).
    void listsChanged();
    void busyChanged(bool busy);

private:
    struct Request {
        std::string line;
        std::function<void()> apply; // on acceptance
        Done done;
    };
    void Enqueue(std::string line, std::function<void()> apply, Done done);
    void SendNext();
    void Finish(PortfolioOutcome outcome, const std::string& message);
    void Expired();
    void Log(const std::string& kind, const std::string& text) const;
    void NoteBusy();

    Setup setup_;
    PortfolioBook book_;
    std::deque<Request> queue_;
    Request current_;
    bool in_flight_ = false;
    bool reloading_ = false; // after a silence: answers ignored until the movements are back
    bool was_busy_ = false;
    bool reload_wanted_ = false;
    QTimer deadline_;
};

} // namespace velq
