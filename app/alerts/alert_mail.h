#pragma once
// The alert mail queue: one mail in flight at a time, sent as a SENDSMTP line and finished by
// the service's answer (SENDSMTP:OK, SENDSMTP-ERROR). Without an answer in 30 s a mail is sent
// again, at most 3 times, then dropped. Mails wait while offline, and one in flight when the
// link drops goes again after the reconnect. Plain C++; time and the link come from the caller.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

struct AlertMail {
    std::string recipient; // cp1252
    std::string subject;
    std::string body;
    bool operator==(const AlertMail&) const = default;
};

enum class AddressCheck { Ok, Empty, Unsafe, BadForm };
// The recipient of an alert mail: an address with ":" is taken as it is; otherwise no blank,
// "@" at its second position or later, and after it a "." at its second position or later
// that is not its last character. "|", "&", blanks and control bytes never pass: they would
// change the SENDSMTP line.
AddressCheck CheckAlertAddress(std::string_view address);

// user + "_alert-" + lower-case login domain + "@" + mail domain.
std::string AlertSenderAddress(std::string_view user, std::string_view login_domain,
                               std::string_view mail_domain);
// "SENDSMTP to|&from=...&subject=...|text".
std::string SendSmtpLine(const AlertMail& mail, std::string_view sender);

class AlertMailQueue {
public:
    static constexpr std::int64_t kAnswerTimeoutMs = 30000;
    static constexpr int kMaxResends = 3;

    struct Step {
        std::optional<std::string> line; // to send now
        std::string status;              // for the status line (cp1252), may be empty
        std::string log;                 // for the delivery log, may be empty
    };

    void Push(AlertMail mail);
    // InviaMailAlert, every 2 s: sends the next mail when none is in flight, resends or drops
    // one that had no answer in time. Sends only when `online`.
    Step Tick(std::int64_t now_ms, bool online, std::string_view sender);
    // The service's answers; false when no mail to that address is in flight (the status is
    // shown all the same).
    bool OnOk(std::string_view address, std::string& status);
    bool OnError(std::string_view address, std::string_view reason, std::string& status);
    // The link dropped: the mail in flight goes again first, once online.
    void ConnectionLost();

    std::size_t size() const { return queue_.size(); } // the one in flight included
    bool InFlight() const { return in_flight_; }
    const std::deque<AlertMail>& Pending() const { return queue_; }

    // One mail per line, its three fields in Base64 at "|".
    std::string Serialize() const;
    // Lines that do not read are skipped; returns the mails read.
    std::size_t Parse(std::string_view text);

private:
    bool FrontIs(std::string_view address) const;

    std::deque<AlertMail> queue_; // front is in flight when in_flight_
    bool in_flight_ = false;
    int sends_ = 0; // of the front mail
    std::int64_t sent_at_ = 0;
};

} // namespace velq
