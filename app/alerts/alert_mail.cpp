/*
 * Builds SENDSMTP lines and runs the mail queue on the caller's clock and link state. Tick sends
 * the front mail, then resends or drops it after a silent timeout. OnOk or OnError remove it when
 * the service answers for the address in flight. ConnectionLost keeps the front mail for a fresh
 * send, and Serialize and Parse save and reload the whole queue, the in-flight mail included.
 */
#include "alerts/alert_mail.h"

#include "base/ascii.h"
#include "base/base64.h"
#include "base/xml_text.h"

namespace velq {

namespace {
constexpr std::string_view kMailIntro = "E' stata rilevata la seguente condizione di alert:";

bool IsUnsafeAddressByte(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == ' ' || c == '|' || c == '&';
}
} // namespace

AddressCheck CheckAlertAddress(std::string_view address) {
    if (address.empty())
        return AddressCheck::Empty;
    for (const char c : address)
        if (IsUnsafeAddressByte(static_cast<unsigned char>(c)))
            return AddressCheck::Unsafe;
    if (address.find(':') != std::string_view::npos)
        return AddressCheck::Ok;
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || at < 1)
        return AddressCheck::BadForm;
    const std::string_view domain = address.substr(at + 1);
    const std::size_t dot = domain.find('.');
    if (dot == std::string_view::npos || dot < 1 || dot + 1 >= domain.size())
        return AddressCheck::BadForm;
    return AddressCheck::Ok;
}

std::string AlertSenderAddress(std::string_view user, std::string_view login_domain,
                               std::string_view mail_domain) {
    return std::string(user) + "_alert-" + ToLowerAscii(login_domain) + "@" +
           std::string(mail_domain);
}

std::string SendSmtpLine(const AlertMail& mail, std::string_view sender) {
    std::string subject = mail.subject;
    for (char& c : subject)
        if (c == '|' || c == '\r' || c == '\n')
            c = ' ';
    // Sender and subject are XML-escaped and the text percent-encoded, so only the two '|' written
    // here split the fields. The recipient is not filtered here; Tick only sends one that
    // CheckAlertAddress passes.
    return "SENDSMTP " + XmlEscape(mail.recipient) + "|&from=" + XmlEscape(sender) +
           "&subject=" + XmlEscape(subject) + "|" +
           PercentEncode(std::string(kMailIntro) + "\r\n" + mail.body);
}

void AlertMailQueue::Push(AlertMail mail) {
    queue_.push_back(std::move(mail));
}

AlertMailQueue::Step AlertMailQueue::Tick(std::int64_t now_ms, bool online,
                                          std::string_view sender) {
    Step step;
    if (in_flight_ && now_ms - sent_at_ >= kAnswerTimeoutMs) {
        // The first send sets sends_ to 1 and each timed-out resend adds one, so the mail is
        // dropped once its fourth send goes unanswered; this drop happens even while offline.
        if (sends_ > kMaxResends) {
            const AlertMail dropped = queue_.front();
            queue_.pop_front();
            in_flight_ = false;
            step.status =
                "Alert: mancato invio a " + dropped.recipient + " (nessuna risposta dal servizio)";
            step.log = "mail to " + dropped.recipient + " dropped: no answer after " +
                       std::to_string(sends_) + " sends";
        } else if (online) {
            in_flight_ = false; // sent again below
        }
    }
    // Offline, a timed-out mail stays marked in flight and nothing is sent; it goes again on the
    // first Tick that comes online.
    if (in_flight_ || !online)
        return step;
    // Unusable addresses at the front are discarded before sending; with several in a row, only
    // the last one's log line remains in the step.
    while (!queue_.empty() && CheckAlertAddress(queue_.front().recipient) != AddressCheck::Ok) {
        step.log = "mail to an unusable address dropped: " + queue_.front().recipient;
        queue_.pop_front();
        sends_ = 0;
    }
    if (queue_.empty())
        return step;
    step.line = SendSmtpLine(queue_.front(), sender);
    in_flight_ = true;
    ++sends_;
    sent_at_ = now_ms;
    if (sends_ > 1 && step.log.empty())
        step.log = "mail to " + queue_.front().recipient + " sent again (no answer)";
    return step;
}

bool AlertMailQueue::OnOk(std::string_view address, std::string& status) {
    const std::string_view to = Trim(address);
    status = "Inviato alert a " + std::string(to);
    if (!FrontIs(to))
        return false;
    queue_.pop_front();
    in_flight_ = false;
    sends_ = 0;
    return true;
}

bool AlertMailQueue::OnError(std::string_view address, std::string_view reason,
                             std::string& status) {
    const std::string_view to = Trim(address);
    status = "Alert: mancato invio a " + std::string(to) + " (" + std::string(reason) + ")";
    if (!FrontIs(to))
        return false;
    queue_.pop_front(); // the service refused it: sending again would not help
    in_flight_ = false;
    sends_ = 0;
    return true;
}

// Matches only while a mail is in flight, ignoring case, against the recipient both escaped and
// raw.
bool AlertMailQueue::FrontIs(std::string_view address) const {
    // The service answers with the address as it was sent (escaped).
    return in_flight_ && (EqualsNoCase(XmlEscape(queue_.front().recipient), address) ||
                          EqualsNoCase(queue_.front().recipient, address));
}

// The front mail stays queued with its count reset, so after reconnecting it is sent first with a
// fresh set of resends.
void AlertMailQueue::ConnectionLost() {
    in_flight_ = false;
    sends_ = 0;
}

std::string AlertMailQueue::Serialize() const {
    std::string out;
    for (const AlertMail& m : queue_)
        out += Base64Encode(m.recipient) + "|" + Base64Encode(m.subject) + "|" +
               Base64Encode(m.body) + "\n";
    return out;
}

// Appends to what is already queued. A line needs two '|' and three fields that decode, with a
// non-empty recipient; blank lines and a final newline are skipped.
std::size_t AlertMailQueue::Parse(std::string_view text) {
    std::size_t read = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        const std::size_t a = line.find('|');
        const std::size_t b = a == std::string_view::npos ? a : line.find('|', a + 1);
        if (b == std::string_view::npos)
            continue;
        auto to = Base64Decode(line.substr(0, a));
        auto subject = Base64Decode(line.substr(a + 1, b - a - 1));
        auto body = Base64Decode(line.substr(b + 1));
        if (!to || !subject || !body || to->empty())
            continue;
        queue_.push_back({std::move(*to), std::move(*subject), std::move(*body)});
        ++read;
    }
    return read;
}

} // namespace velq
