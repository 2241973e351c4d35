// velqsim's reading of alert mail lines and its headline lines, checked against the client's
// own writer and reader, so both sides agree on the protocol.
#include "alerts/alert_mail.h"
#include "faults.h"
#include "headlines.h"
#include "mail_outbox.h"
#include "service/headline.h"

#include <gtest/gtest.h>

namespace velq::sim {
namespace {

// The client's own writer builds the line, and the simulator's reader parses it. The recipient,
// subject and body carry &, <, >, both quotes, CR LF, % and | so that every escape used on the way
// must round-trip.
TEST(SimMail, ReadsWhatTheClientWrites) {
    const AlertMail mail{"a&b@esempio.it", "Alert su A&B <x> 'y' \"z\"",
                         "Alert su A&B, Ultimo Prezzo 1.234,5\r\nNote: 100% |ok|."};
    const std::string line = SendSmtpLine(mail, "demo_alert-vlq@alert.velquote.invalid");
    const auto back = ParseSendSmtp(std::string_view(line).substr(9)); // after "SENDSMTP "
    ASSERT_TRUE(back);
    EXPECT_EQ(back->to, mail.recipient);
    EXPECT_EQ(back->from, "demo_alert-vlq@alert.velquote.invalid");
    EXPECT_EQ(back->subject, mail.subject);
    // The parsed body is the mail body unchanged, preceded by a fixed preface line and CR LF.
    EXPECT_EQ(back->body, "E' stata rilevata la seguente condizione di alert:\r\n" + mail.body);
}

TEST(SimMail, MalformedLinesAreRefused) {
    // As the cases show, an accepted line is recipient|&from=...&subject=...|body. Each entry
    // breaks one part of it, and SCOPED_TRACE names the entry that was wrongly accepted.
    const char* bad[] = {
        "",
        "a@b.it",
        "a@b.it|&from=x",                   // no subject
        "a@b.it|&subject=s&from=x|b",       // tokens out of order
        "|&from=x&subject=s|b",             // no recipient
        "a@b.it|&from=x&subject=s|%4",      // cut escape
        "a@b.it|&from=x&subject=s|%G0",     // bad escape
        "a@b.it|&from=x&subject=&bogus;|b", // unknown entity
        "a@b.it|&from=x&subject=&#0;|b",    // NUL reference
        "a&amp@b.it|&from=x&subject=s|b",   // unterminated entity
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseSendSmtp(line));
    }
    // Decimal and hex character references both decode: &#65;&#x42; gives "AB". value_or("?")
    // makes a refusal show up as "?".
    EXPECT_EQ(XmlUnescape("&#65;&#x42;").value_or("?"), "AB");
}

TEST(SimMail, SmtpKnob) {
    FaultSettings f;
    std::string why;
    ASSERT_TRUE(ApplyFault(f, "smtp=error", &why));
    EXPECT_EQ(f.smtp, SmtpMode::Error);
    EXPECT_NE(DescribeFaults(f).find("smtp=error"), std::string::npos);
    ASSERT_TRUE(ApplyFault(f, "smtp=silent", &why));
    EXPECT_EQ(f.smtp, SmtpMode::Silent);
    // A value it does not know is refused and leaves the setting as it was, still Silent. "clear"
    // brings it back to Ok.
    EXPECT_FALSE(ApplyFault(f, "smtp=maybe", &why));
    EXPECT_EQ(f.smtp, SmtpMode::Silent);
    ASSERT_TRUE(ApplyFault(f, "clear", &why));
    EXPECT_EQ(f.smtp, SmtpMode::Ok);
}

TEST(SimHeadlines, TheClientReadsThem) {
    const CivilTime t{2026, 12, 13, 9, 30, 5};
    const auto added =
        ParseHeadline(HeadlineAdded(12, 1, t, "IT0000000001", "Alfa: utile \xe8 su"));
    ASSERT_TRUE(added);
    // The key joins the two numbers with a dash, so 12 and 1 give "12-1". The instrument code
    // comes back wrapped in braces.
    EXPECT_EQ(added->Key(), "12-1");
    EXPECT_EQ(added->instruments, "{IT0000000001}");
    EXPECT_EQ(added->title, "Alfa: utile \xe8 su");
    ASSERT_TRUE(added->time);
    EXPECT_EQ(added->time->second, 5);
    const auto removed = ParseHeadline(HeadlineRemoved(12, 1));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->kind, 'D');
    // An invented title begins with the name it is given.
    EXPECT_EQ(InventedTitle("Alfa", 0).find("Alfa"), 0u);
}

} // namespace
} // namespace velq::sim
