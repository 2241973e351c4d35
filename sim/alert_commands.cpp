// Alert mails and headlines: SENDSMTP answered from the outbox, headlines for clients that
// asked, and the control commands that make alerts fire on purpose (trade, headline, mails).
#include "base/base64.h"
#include "headlines.h"
#include "log.h"
#include "sim_server.h"
#include "wire_format.h"

#include <charconv>
#include <cmath>

namespace velq::sim {

namespace {
// Most mails the outbox keeps; beyond this the oldest are dropped.
constexpr std::size_t kOutboxSize = 200;

// Sessions that receive pushed lines: the data role, logged in and still open. The result is a new
// vector, so callers loop over a snapshot.
std::vector<ClientSession*> Online(const std::vector<ClientSession*>& sessions) {
    std::vector<ClientSession*> out;
    for (ClientSession* s : sessions)
        if (s->role() == ClientSession::Role::Data && s->logged_in && s->open())
            out.push_back(s);
    return out;
}

// Succeeds only when from_chars consumes the whole text and the value is finite. "12.5x", an empty
// text and "inf" all fail, and so do a leading '+' or blank, which from_chars does not skip.
bool ReadNumber(std::string_view text, double& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(out);
}
} // namespace

// The recipient in the answer is the raw text before the first '|'. It is taken before parsing, so
// the error line can still name it. A parsed mail is stored before the fault mode is checked, so
// ControlMails lists it in all three modes.
void SimServer::AnswerSendSmtp(ClientSession& session, std::string_view args) {
    const auto mail = ParseSendSmtp(args);
    const std::string_view to = args.substr(0, args.find('|'));
    if (!mail) {
        LogEvent(session.id(), "SENDSMTP not read: " + Printable(args, 120));
        session.SendLine("SENDSMTP-ERROR " + std::string(to) + "|richiesta non valida");
        return;
    }
    LogDebug(session.id(), "mail kept in the outbox for " + Printable(mail->to, 80));
    outbox_.push_back(*mail);
    // Drops from the front, keeping the 200 newest mails.
    while (outbox_.size() > kOutboxSize)
        outbox_.pop_front();
    // Silent sends no answer of any kind to the client.
    switch (faults_.smtp) {
    case SmtpMode::Ok:
        session.SendLine("SENDSMTP:OK " + std::string(to));
        break;
    case SmtpMode::Error:
        session.SendLine("SENDSMTP-ERROR " + std::string(to) +
                         "|casella del destinatario non disponibile");
        break;
    case SmtpMode::Silent:
        break;
    }
}

// The id is incremented before the line is built, so ids start at 1 and rise by one per headline.
// Each listening session is committed at once rather than waiting for a later flush.
void SimServer::SendHeadline(std::size_t inst, const std::string& title) {
    const Instrument& in = universe_.instruments[inst];
    ++headline_id_;
    const std::string line = HeadlineAdded(headline_id_, 1, LocalNow(), in.isin, title);
    for (ClientSession* s : Online(sessions_)) {
        if (!s->headlines)
            continue;
        s->SendLine(line);
        s->Commit();
    }
}

void SimServer::HeadlineTick() {
    if (universe_.instruments.empty())
        return;
    // Every fifth headline withdraws the one before it.
    if (headline_id_ > 0 && headline_id_ % 5 == 0) {
        const std::string removed = HeadlineRemoved(headline_id_, 1);
        for (ClientSession* s : Online(sessions_))
            if (s->headlines) {
                s->SendLine(removed);
                s->Commit();
            }
    }
    // The index comes from the current id and the seed. With id 3, seed 0 and 10 instruments: 3 *
    // 7919 = 23757, and 23757 mod 10 = 7. The same seed and instrument count give the same
    // sequence.
    const std::size_t inst = static_cast<std::size_t>(
        (static_cast<std::uint64_t>(headline_id_) * 7919u + options_.seed) %
        universe_.instruments.size());
    const Instrument& in = universe_.instruments[inst];
    // An instrument without an ISIN sends nothing on this tick, and the id is not advanced.
    if (in.isin.empty())
        return;
    SendHeadline(inst, InventedTitle(in.name, static_cast<std::uint64_t>(headline_id_)));
}

// Splits on blanks and drops the empty pieces that runs of blanks leave, so "ABC  1.5" gives two
// parts. The record is "a" + code, a time field, 'r' + price and, for instruments with volume, 'd'
// + quantity. It goes only to sessions whose push entry for this instrument is nonzero, and sent
// counts them.
std::string SimServer::ControlTrade(std::string_view arg) {
    std::vector<std::string_view> parts;
    for (std::string_view rest = arg; !rest.empty();) {
        const std::size_t blank = rest.find(' ');
        if (blank != 0)
            parts.push_back(rest.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        rest.remove_prefix(blank + 1);
    }
    if (parts.size() < 2 || parts.size() > 3)
        return "ERR trade takes CODE PRICE [QTY]";
    const int inst = universe_.Find(parts[0]);
    if (inst < 0)
        return "ERR unknown code";
    double price = 0, qty = 0;
    if (!ReadNumber(parts[1], price) || price <= 0)
        return "ERR bad price";
    const Instrument& in = universe_.instruments[static_cast<std::size_t>(inst)];
    // Without a quantity argument, the instrument's lot is used, or 1 when the lot is not
    // positive.
    qty = in.lot > 0 ? in.lot : 1;
    // A quantity of 0 is accepted; negative ones are refused.
    if (parts.size() == 3 && (!ReadNumber(parts[2], qty) || qty < 0))
        return "ERR bad quantity";
    const CivilTime now = LocalNow();
    std::string record = "a" + in.code;
    AppendTimeField(record, now.year, now.month, now.day, now.hour, now.minute, now.second);
    record.push_back('r');
    AppendWireNumber(record, price, in.decimals);
    // For instruments without volume, a given quantity is checked but never sent.
    if (in.has_volume) {
        record.push_back('d');
        AppendWireNumber(record, qty, 0);
    }
    int sent = 0;
    for (ClientSession* s : Online(sessions_)) {
        if (s->push.size() <= static_cast<std::size_t>(inst) ||
            s->push[static_cast<std::size_t>(inst)] == 0)
            continue;
        s->AddRecord(record);
        s->Commit();
        ++sent;
    }
    return "OK trade " + in.code + " sent=" + std::to_string(sent);
}

// With no text after the code, the title is invented from the current id, which SendHeadline then
// increments. A code followed only by blanks gives an empty title.
std::string SimServer::ControlHeadline(std::string_view arg) {
    const std::size_t blank = arg.find(' ');
    const std::string_view code = arg.substr(0, blank);
    const int inst = universe_.Find(code);
    if (inst < 0)
        return "ERR unknown code";
    const Instrument& in = universe_.instruments[static_cast<std::size_t>(inst)];
    const std::string title = blank == std::string_view::npos
                                  ? InventedTitle(in.name, static_cast<std::uint64_t>(headline_id_))
                                  : std::string(TrimBlanks(arg.substr(blank + 1)));
    // Counted with the same filter SendHeadline applies, so the reported number matches the
    // sessions that get the line.
    int listening = 0;
    for (ClientSession* s : Online(sessions_))
        listening += s->headlines ? 1 : 0;
    SendHeadline(static_cast<std::size_t>(inst), title);
    return "OK headline " + in.code + " isin=" + in.isin + " sent=" + std::to_string(listening);
}

// Each mail adds a blank and three Base64 fields joined by ':', oldest first, so blanks and colons
// inside the texts cannot split the answer. An empty outbox gives "OK mails=0".
std::string SimServer::ControlMails() const {
    std::string out = "OK mails=" + std::to_string(outbox_.size());
    for (const SentMail& m : outbox_)
        out +=
            " " + Base64Encode(m.to) + ":" + Base64Encode(m.subject) + ":" + Base64Encode(m.body);
    return out;
}

} // namespace velq::sim
