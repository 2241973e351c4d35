// The mail queue: the SENDSMTP line, one mail in flight, answers, resends and reconnects.
#include "alerts/alert_mail.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// "demo" and "VLQ" give demo_alert-vlq at the given domain: joined with "_alert-" and the second
// name lowercased.
const std::string kSender = AlertSenderAddress("demo", "VLQ", "alert.velquote.invalid");

// The line is the address, a pipe, the from and subject fields, a pipe and the body; address and
// subject are XML-escaped, the subject's pipe, CR and LF become spaces, and the body gets a fixed
// opening line plus CRLF and is percent-encoded.
TEST(AlertMail, LineEscapesAndEncodesEachPiece) {
    EXPECT_EQ(kSender, "demo_alert-vlq@alert.velquote.invalid");
    const AlertMail mail{"a'b@esempio.it", "Alert su A&B <x>|\r\n",
                         "Alert su A&B, 1,5 %\r\nNote: ok."};
    EXPECT_EQ(SendSmtpLine(mail, kSender),
              "SENDSMTP a&apos;b@esempio.it|&from=demo_alert-vlq@alert.velquote.invalid"
              "&subject=Alert su A&amp;B &lt;x&gt;   |"
              "E%27%20stata%20rilevata%20la%20seguente%20condizione%20di%20alert%3A%0D%0A"
              "Alert%20su%20A%26B%2C%201%2C5%20%25%0D%0ANote%3A%20ok.");
}

// Empty gives Empty; a missing local part or domain, or a domain without a dot between two
// non-empty parts, gives BadForm; a space, pipe, ampersand or newline, which could break the
// SENDSMTP line, gives Unsafe.
TEST(AlertMail, AddressCheck) {
    const std::pair<const char*, AddressCheck> cases[] = {
        {"mario.rossi@esempio.it", AddressCheck::Ok},
        {"a@b.c", AddressCheck::Ok},
        {"smtp:qualcosa", AddressCheck::Ok},
        {"", AddressCheck::Empty},
        {"@b.it", AddressCheck::BadForm},
        {"a@.it", AddressCheck::BadForm},
        {"a@bit.", AddressCheck::BadForm},
        {"a@bit", AddressCheck::BadForm},
        {"a b@c.it", AddressCheck::Unsafe},
        {"a|b@c.it", AddressCheck::Unsafe},
        {"a@c.it&subject=x", AddressCheck::Unsafe},
        {"a@c.it\n", AddressCheck::Unsafe},
        {"x:y|z", AddressCheck::Unsafe},
    };
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(CheckAlertAddress(address), expected);
    }
}

// Tick(now, online, sender) returns an optional line and a status; nothing goes out offline, only
// one mail is in flight at a time, and the status comes only from OnOk or OnError.
TEST(AlertMailQueue, OneInFlightStatusOnlyFromTheAnswer) {
    AlertMailQueue q;
    q.Push({"a@b.it", "s1", "b1"});
    q.Push({"c@d.it", "s2", "b2"});
    auto step = q.Tick(0, false, kSender);
    EXPECT_FALSE(step.line) << "offline: the mail waits";
    step = q.Tick(2000, true, kSender);
    ASSERT_TRUE(step.line);
    EXPECT_EQ(step.line->rfind("SENDSMTP a@b.it|", 0), 0u);
    EXPECT_TRUE(step.status.empty()) << "nothing is said before the answer";
    EXPECT_FALSE(q.Tick(4000, true, kSender).line) << "one mail at a time";
    std::string status;
    // An OK naming another address is ignored and returns false, leaving the mail in flight.
    EXPECT_FALSE(q.OnOk("someone@else.it", status));
    // The address is matched ignoring case and surrounding spaces; the status echoes the answer's
    // address as it arrived.
    EXPECT_TRUE(q.OnOk(" A@B.IT ", status));
    EXPECT_EQ(status, "Inviato alert a A@B.IT");
    step = q.Tick(6000, true, kSender);
    ASSERT_TRUE(step.line);
    EXPECT_EQ(step.line->rfind("SENDSMTP c@d.it|", 0), 0u);
    // An error answer also ends the mail, which empties the queue.
    EXPECT_TRUE(q.OnError("c@d.it", "casella piena", status));
    EXPECT_EQ(status, "Alert: mancato invio a c@d.it (casella piena)");
    EXPECT_EQ(q.size(), 0u);
}

// With no answer the mail is resent; ticking every 2 s for 200 s sends it four times, then drops
// it with a status text.
TEST(AlertMailQueue, ResentThreeTimesThenDropped) {
    AlertMailQueue q;
    q.Push({"a@b.it", "s", "b"});
    int sends = 0;
    std::string dropped;
    for (std::int64_t t = 0; t <= 200000; t += 2000) {
        const auto step = q.Tick(t, true, kSender);
        sends += step.line ? 1 : 0;
        if (!step.status.empty())
            dropped = step.status;
    }
    EXPECT_EQ(sends, 4) << "the first send and three more";
    EXPECT_EQ(dropped, "Alert: mancato invio a a@b.it (nessuna risposta dal servizio)");
    EXPECT_EQ(q.size(), 0u);
}

// After ConnectionLost the in-flight mail becomes due again; Serialize and Parse carry the queue
// as text, and an address unusable at send time is dropped with a log entry instead of being sent.
TEST(AlertMailQueue, InFlightMailGoesAgainAfterAReconnectAndSurvivesAsText) {
    AlertMailQueue q;
    q.Push({"a@b.it", "Alert su \xe8|x", "riga1\r\nriga2"});
    q.Push({"bad address@x.it", "s", "b"}); // from an old queue file
    ASSERT_TRUE(q.Tick(0, true, kSender).line);
    q.ConnectionLost();
    EXPECT_FALSE(q.Tick(2000, false, kSender).line);

    AlertMailQueue restored;
    // Parse returns the number of mails read: the two queued ones, not the trailing garbage lines;
    // subject and body with a pipe, CRLF and a non-ASCII byte must survive.
    EXPECT_EQ(restored.Parse(q.Serialize() + "garbage\n|\n"), 2u);
    EXPECT_EQ(restored.Pending(), q.Pending());
    const auto step = restored.Tick(4000, true, kSender);
    ASSERT_TRUE(step.line);
    EXPECT_EQ(step.line->rfind("SENDSMTP a@b.it|", 0), 0u);
    std::string status;
    ASSERT_TRUE(restored.OnOk("a@b.it", status));
    const auto next = restored.Tick(6000, true, kSender);
    // The queued address with a space fails the check at send time, so the step carries no line
    // but a log text, and the queue ends empty.
    EXPECT_FALSE(next.line) << "an unusable address is never sent";
    EXPECT_FALSE(next.log.empty());
    EXPECT_EQ(restored.size(), 0u);
}

} // namespace
} // namespace velq
