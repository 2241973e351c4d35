/*
 * Sends portfolio changes to the service one at a time and applies each to the local PortfolioBook
 * only after the service accepts it. Each public change validates its record, builds a command
 * line and hands it to Enqueue. SendNext sends the head of the queue when nothing is in flight and
 * no reload is running. HandleLine matches each untagged answer to the command in flight, and
 * Finish applies it, reports to the caller and sends the next. An expired deadline or a lost
 * session ends the command without applying it, and the lists are asked for again.
 */
#include "portfolio/portfolio_requests.h"

#include "base/ascii.h"

#include <cmath>
#include <memory>

namespace velq {

namespace {
constexpr const char* kNotOnline = "Operazione non riuscita: non si \xE8 collegati al servizio.";
constexpr const char* kBadRecord = "Operazione non riuscita: uno o pi\xF9 valori immessi sono errati.";

std::string DomainOf(const PortfolioRequests::Setup& setup) {
    return setup.domain ? setup.domain() : std::string();
}
} // namespace

PortfolioRequests::PortfolioRequests(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { Expired(); });
    book_.SetLog(setup_.log);
}

void PortfolioRequests::Log(const std::string& kind, const std::string& text) const {
    if (setup_.log)
        setup_.log(kind, "portfolio: " + text);
}

void PortfolioRequests::NoteBusy() {
    // busyChanged is emitted only on an actual change, so this can be called after every step.
    if (Busy() != was_busy_) {
        was_busy_ = Busy();
        emit busyChanged(was_busy_);
    }
}

void PortfolioRequests::AggiungiConto(TPortafAcct account, Done done) {
    const auto name = NormaliseAccountName(account.Nome);
    // The name must already be normalised: "abc" ends NotSent because it would normalise to "ABC".
    if (!name || *name != account.Nome || !std::isfinite(account.Commissioni)) {
        done(PortfolioOutcome::NotSent, kBadRecord);
        return;
    }
    std::string line = "ADD-PORTF-ACCT " + DomainOf(setup_) + "|" + AccountText(account);
    Enqueue(std::move(line), [this, account] { book_.AddAccount(account); }, std::move(done));
}

void PortfolioRequests::EliminaConto(std::string nome, Done done) {
    const auto name = NormaliseAccountName(nome);
    if (!name) {
        done(PortfolioOutcome::NotSent, kBadRecord);
        return;
    }
    std::string line = "DEL-PORTF-ACCT " + DomainOf(setup_) + "|" + *name + "|";
    Enqueue(std::move(line), [this, n = *name] { book_.RemoveAccount(n); }, std::move(done));
}

void PortfolioRequests::AggiungiMovimento(TPortafMov movement, Done done) {
    if (!IsSendableMovement(movement)) {
        done(PortfolioOutcome::NotSent, kBadRecord);
        return;
    }
    std::string line = "ADD-PORTF-MOV " + DomainOf(setup_) + "|" + MovementText(movement);
    Enqueue(std::move(line), [this, movement] { book_.AddMovement(movement); }, std::move(done));
}

void PortfolioRequests::EliminaMovimenti(std::string conto, std::string id, Done done) {
    const std::int64_t number = MovementNumber(id);
    std::vector<std::string> ids;
    const auto movements = book_.MovementsOf(conto);
    // Ids match by number, so "7" and "0000000007" are both collected; the book's list is walked
    // from its end.
    for (auto it = movements.rbegin(); it != movements.rend(); ++it)
        if (MovementNumber((*it)->Id) == number)
            ids.push_back((*it)->Id);
    const auto name = NormaliseAccountName(conto);
    // Nothing is sent when no movement matched, the account name is invalid or the id is not a
    // number.
    if (ids.empty() || !name || number < 0) {
        done(PortfolioOutcome::NotSent, "Movimento non trovato.");
        return;
    }
    // One command at a time; the next goes only once the one before was accepted.
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    // The chain refers to itself only weakly. Each step's answer callback holds a strong copy,
    // which keeps the chain alive after this method returns, until the last answer arrives.
    std::weak_ptr<std::function<void(std::size_t)>> weak = step;
    *step = [this, n = *name, ids, done, weak](std::size_t i) {
        if (i == ids.size()) {
            done(PortfolioOutcome::Accepted, {});
            return;
        }
        auto self = weak.lock();
        std::string line = "DEL-PORTF-MOV " + DomainOf(setup_) + "|" + n + "|" + ids[i] + "|";
        Enqueue(std::move(line), [this, n, id = ids[i]] { book_.RemoveMovement(n, id); },
                [self, done, i](PortfolioOutcome outcome, const std::string& message) {
                    if (outcome != PortfolioOutcome::Accepted)
                        done(outcome, message);
                    else
                        (*self)(i + 1);
                });
    };
    (*step)(0);
}

void PortfolioRequests::SessionOnline() {
    if (!reload_wanted_)
        return;
    reload_wanted_ = false;
    reloading_ = true;
    Ricarica();
}

void PortfolioRequests::Ricarica() {
    const std::string domain = DomainOf(setup_);
    // If either request cannot be sent, reloading_ is cleared so the queue is not held waiting for
    // lists that never come.
    if (!setup_.send || !setup_.send("PORTF-ACCTS " + domain) ||
        !setup_.send("PORTF-MOVS " + domain)) {
        Log("WARNING", "lists not asked for again: no session");
        reloading_ = false;
    }
    NoteBusy();
}

void PortfolioRequests::Enqueue(std::string line, std::function<void()> apply, Done done) {
    queue_.push_back({std::move(line), std::move(apply), std::move(done)});
    SendNext();
    NoteBusy();
}

void PortfolioRequests::SendNext() {
    // A command that cannot be sent ends at once with NotSent and the loop moves on, so while
    // offline one pass drains the whole queue.
    while (!in_flight_ && !reloading_ && !queue_.empty()) {
        current_ = std::move(queue_.front());
        queue_.pop_front();
        if (!setup_.send || !setup_.send(current_.line)) {
            Request failed = std::move(current_);
            // current_ is emptied before the callback runs, so a callback that enqueues finds no
            // command in flight.
            current_ = {};
            failed.done(PortfolioOutcome::NotSent, kNotOnline);
            continue;
        }
        in_flight_ = true;
        deadline_.start(setup_.deadline_ms);
    }
    NoteBusy();
}

void PortfolioRequests::Finish(PortfolioOutcome outcome, const std::string& message) {
    deadline_.stop();
    in_flight_ = false;
    Request done = std::move(current_);
    current_ = {};
    // The book is updated and listsChanged is emitted before the caller hears Accepted, so the
    // caller's callback already sees the new lists.
    if (outcome == PortfolioOutcome::Accepted && done.apply) {
        done.apply();
        emit listsChanged();
    }
    if (done.done)
        done.done(outcome, message);
    SendNext();
}

void PortfolioRequests::Expired() {
    if (!in_flight_)
        return;
    Log("ERR", "no answer in " + std::to_string(setup_.deadline_ms / 1000) +
                   " s to: " + current_.line.substr(0, current_.line.find('|')) +
                   "; lists asked for again");
    // The reload is requested before Finish, so the SendNext inside Finish holds the queue until
    // the lists are back; if the reload could not be sent, reloading_ is already false again and
    // the queue goes on.
    reloading_ = true;
    Ricarica();
    Finish(PortfolioOutcome::NoAnswer, kNoAnswerText);
}

bool PortfolioRequests::HandleLine(std::string_view line) {
    if (book_.TakeListLine(line)) {
        const bool end = StartsWithNoCase(line, "PORTF-ACCTS-END") ||
                         StartsWithNoCase(line, "PORTF-MOVS-END");
        // Only the end of the movement list, the second list Ricarica asks for, lifts the reload
        // and resumes the queue.
        if (StartsWithNoCase(line, "PORTF-MOVS-END") && reloading_) {
            reloading_ = false;
            SendNext();
        }
        if (end)
            emit listsChanged();
        NoteBusy();
        return true;
    }
    const bool ok = line == "PORTF:OK";
    const bool refusal = StartsWith(line, "SHOWMSG:") && line.find("PORTF") != line.npos;
    if (!ok && !refusal)
        return false;
    // Returning true keeps these dropped lines from reaching other handlers.
    if (reloading_ || !in_flight_) {
        Log("WARNING", std::string(reloading_ ? "answer after a silence ignored: "
                                              : "answer with nothing in flight ignored: ") +
                           std::string(line.substr(0, 120)));
        return true;
    }
    if (ok)
        Finish(PortfolioOutcome::Accepted, {});
    else
        Finish(PortfolioOutcome::Refused, std::string(Trim(line.substr(8))));
    return true;
}

void PortfolioRequests::SessionLost() {
    deadline_.stop();
    // What the service made of a command in flight is unknown: the lists come again at the next
    // login.
    reload_wanted_ = reload_wanted_ || in_flight_ || reloading_;
    reloading_ = false;
    // Every pending request is moved out and the state is reset before any callback runs, so a
    // callback that enqueues starts from an empty queue.
    std::deque<Request> pending;
    if (in_flight_)
        pending.push_back(std::move(current_));
    in_flight_ = false;
    current_ = {};
    for (auto& r : queue_)
        pending.push_back(std::move(r));
    queue_.clear();
    for (auto& r : pending)
        if (r.done)
            r.done(PortfolioOutcome::NotSent, kNotOnline);
    NoteBusy();
}

} // namespace velq
