// The portfolio's commands: the two lists, the four changes (answered "PORTF:OK" or with a
// "SHOWMSG:PORTF ..." refusal, or not at all or late under the portfolio knob), the control
// command that describes a domain's store, and the seeded demo portfolio.
#include "base/ascii.h"
#include "calendar.h"
#include "log.h"
#include "sim_server.h"
#include "wire_format.h"

#include <algorithm>
#include <cstdio>

namespace velq::sim {

namespace {

// Turns a day number into the "yyyymmdd" text that movement dates and ValidDate use.
std::string StampOf(std::int64_t day) {
    const CivilTime t = CivilFromDay(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
    return buf;
}

// Steps back one calendar day at a time and counts only business days, so the start day itself is
// never counted and n = 0 returns day unchanged. With n = 1 on a day that follows two non-business
// days, the result lands three days back.
std::int64_t BusinessDaysBack(std::int64_t day, int n) {
    while (n > 0) {
        --day;
        if (IsBusinessDay(day))
            --n;
    }
    return day;
}

} // namespace

void SimServer::SeedDemoPortfolio(const std::string& domain) {
    std::vector<std::size_t> stocks;
    // Takes the first three instruments, in universe order, whose market name starts with "Azioni"
    // (rfind at position 0 is a prefix test). With fewer such instruments the demo simply has
    // fewer buys.
    for (std::size_t i = 0; i < universe_.instruments.size() && stocks.size() < 3; ++i) {
        const Instrument& in = universe_.instruments[i];
        if (universe_.markets[in.market].name.rfind("Azioni", 0) == 0)
            stocks.push_back(i);
    }
    const CivilTime now = LocalNow();
    const std::int64_t today = DayNumber(now.year, now.month, now.day);
    std::vector<PortfolioMovement> movements;
    // Numbers the movements 1, 2, 3 and so on in the order they are added. The ten-digit
    // zero-padded id makes movement 1 read "0000000001", which IdNumber maps back to the same
    // number.
    auto add = [&](char type, std::int64_t day, std::size_t inst, double price, double qty) {
        PortfolioMovement m;
        m.number = static_cast<std::int64_t>(movements.size()) + 1;
        char id[16];
        std::snprintf(id, sizeof id, "%.10lld", static_cast<long long>(m.number));
        m.id = id;
        m.date = StampOf(day);
        m.type = type;
        // Only buys carry an instrument. The 'E' entry keeps an empty code and a zero quantity,
        // which ParseMovementRecord also demands of any movement that is not a trade. Any '|' in a
        // name becomes '/' because records are '|'-separated.
        if (type == 'A') {
            const Instrument& in = universe_.instruments[inst];
            m.code = in.code;
            m.description = in.name;
            std::replace(m.description.begin(), m.description.end(), '|', '/');
            m.commission = 0.19;
        }
        m.price = price;
        m.quantity = qty;
        m.account = "DEMO";
        movements.push_back(std::move(m));
    };
    // A 50000 deposit 45 business days back comes before every buy; the instrument index 0 passed
    // here is unused for type 'E'.
    add('E', BusinessDaysBack(today, 45), 0, 50000, 0);
    const double quantities[] = {500, 1000, 200};
    int back = 40;
    // Buys go 40, 30 and 20 business days back, each at that day's simulated close rounded to
    // tick, so the demo's prices agree with the history the price path serves.
    for (std::size_t k = 0; k < stocks.size(); ++k, back -= 10) {
        const std::int64_t day = BusinessDaysBack(today, back);
        add('A', day, stocks[k], path_.RoundToTick(stocks[k], path_.Close(stocks[k], day)),
            quantities[k]);
    }
    // SeedOnce returns false for a domain that was already seeded, so this log line appears only
    // on the first successful seed.
    if (portfolio_->SeedOnce(domain, {"DEMO", 0.19}, movements))
        LogEvent(-1, "demo portfolio seeded for " + domain);
}

void SimServer::AnswerPortfolio(ClientSession& session, CommandKind kind, std::string_view args) {
    // A session without an account gets an empty own domain. key is the upper-cased form, which is
    // the form the store is keyed by.
    const std::string own = session.account != nullptr ? session.account->domain : std::string();
    const std::string key = ToUpperAscii(own);
    if (kind == CommandKind::PortfolioAccounts || kind == CommandKind::PortfolioMovements) {
        const bool accounts = kind == CommandKind::PortfolioAccounts;
        const std::string head = accounts ? "PORTF-ACCTS" : "PORTF-MOVS";
        // The BEGIN and END lines are sent in every case, so a refused list looks to the client
        // like an empty one.
        session.SendLine(head + "-BEGIN");
        // Another domain's portfolio is nobody else's business: an empty list.
        if (EqualsNoCase(Trim(args), own)) {
            if (accounts)
                for (const auto& a : portfolio_->Accounts(key))
                    session.SendLine(head + ":" + AccountRecordText(a));
            else
                for (const auto& m : portfolio_->Movements(key))
                    session.SendLine(head + ":" + MovementRecordText(m));
        } else {
            LogEvent(session.id(), "portfolio list of another domain refused: " + Printable(args, 40));
        }
        session.SendLine(head + "-END");
        return;
    }

    // Refusals are sent whatever the portfolio knob says; the knob only drops or delays the
    // success answer.
    auto refuse = [&](const std::string& why) {
        LogEvent(session.id(), "portfolio change refused: " + why);
        session.SendLine("SHOWMSG:PORTF - Operazione non eseguita: " + why + ".");
    };
    const auto parts = SplitPortfolioArgs(args);
    if (!parts) {
        refuse("richiesta non valida");
        return;
    }
    // Checks run in a fixed order: syntax, then domain, then the Refuse knob, then the record
    // itself. A malformed request is therefore refused as invalid even while the service is set to
    // refuse.
    if (!EqualsNoCase(parts->domain, own)) {
        refuse("dominio non valido");
        return;
    }
    if (faults_.portfolio == FaultSettings::Portfolio::Refuse) {
        refuse("servizio portafoglio non disponibile");
        return;
    }
    std::optional<std::string> failed;
    switch (kind) {
    case CommandKind::AddPortfolioAccount: {
        auto a = ParseAccountRecord(parts->rest);
        failed = std::holds_alternative<std::string>(a)
                     ? std::get<std::string>(a)
                     : portfolio_->AddAccount(key, std::get<PortfolioAccount>(a));
        break;
    }
    case CommandKind::AddPortfolioMovement: {
        auto m = ParseMovementRecord(parts->rest);
        failed = std::holds_alternative<std::string>(m)
                     ? std::get<std::string>(m)
                     : portfolio_->AddMovement(key, std::get<PortfolioMovement>(m));
        break;
    }
    case CommandKind::DelPortfolioAccount:
    case CommandKind::DelPortfolioMovement: {
        const bool movement = kind == CommandKind::DelPortfolioMovement;
        auto d = ParseDeleteRecord(parts->rest, movement);
        if (std::holds_alternative<std::string>(d)) {
            failed = std::get<std::string>(d);
        } else {
            const PortfolioDelete& del = std::get<PortfolioDelete>(d);
            failed = movement ? portfolio_->DeleteMovement(key, del.account, del.number)
                              : portfolio_->DeleteAccount(key, del.account);
        }
        break;
    }
    // Any other kind gets no reply at all.
    default:
        return;
    }
    if (failed) {
        refuse(*failed);
        return;
    }
    LogDebug(session.id(), "portfolio changed: " + Printable(args, 80));
    // Silent sends nothing on success. Late queues "PORTF:OK" after portfolio_late_ms. Every other
    // setting answers at once.
    switch (faults_.portfolio) {
    case FaultSettings::Portfolio::Silent:
        break;
    case FaultSettings::Portfolio::Late:
        session.AnswerLate("PORTF:OK", faults_.portfolio_late_ms);
        break;
    default:
        session.SendLine("PORTF:OK");
        break;
    }
}

// The domain is trimmed and upper-cased the same way AnswerPortfolio builds its key, so "demo "
// and "DEMO" describe the same store.
std::string SimServer::ControlPortfolio(std::string_view domain) {
    if (Trim(domain).empty())
        return "ERR portfolio takes DOMAIN";
    return "OK " + portfolio_->Describe(ToUpperAscii(Trim(domain)));
}

} // namespace velq::sim
