// The alerts without windows: a quote line fires after the line, mails go out one at a time
// with the service's answers, headlines fire news alerts, the file follows.
#include "alerts/alert_centre.h"
#include "alerts/alert_file.h"
#include "base/atomic_file.h"
#include "base/base64.h"
#include "event_loop.h"
#include "quotes/quote_record.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq {
namespace {

// Harness builds an AlertCentre whose outputs are all captured: send lines go to sent, status
// texts to status, fired ids to fired, and the clock reads now, so a test can move time forward by
// changing now instead of waiting.
struct Harness {
    Harness() {
        // A core application must exist before the centre is built, because the tests later spin
        // the event loop to see fired ids and the saved file; CoreApp returns the existing
        // instance if one is already there.
        testing::CoreApp();
        AlertCentre::Setup s;
        s.send = [this](std::string_view l) { sent.emplace_back(l); };
        s.status = [this](const std::string& t) { status.push_back(t); };
        s.clock_ms = [this] { return now; };
        centre = std::make_unique<AlertCentre>(std::move(s));
        // alertsFired can carry several ids in one emission; they are appended so a test can
        // compare the whole sequence seen so far.
        QObject::connect(centre.get(), &AlertCentre::alertsFired,
                         [this](const std::vector<AlertBook::Id>& ids) {
                             fired.insert(fired.end(), ids.begin(), ids.end());
                         });
        std::string message;
        // Open reads from the temporary folder; an empty message means the load reported nothing,
        // which every test built on Harness relies on.
        centre->Open(dir.path().toStdString(), "demo", "VLQ", message);
        EXPECT_EQ(message, "");
    }
    // Quote wraps one field update in a QuoteRecord and hands it to the centre's sink; the span
    // points at the local u, so OnRecord must be done with it before Quote returns.
    void Quote(const char* code, QuoteField field, double number) {
        QuoteUpdate u;
        u.field = field;
        u.number = number;
        QuoteRecord r;
        r.code = code;
        r.updates = std::span<const QuoteUpdate>(&u, 1);
        r.opens = r.closes = true;
        centre->Sink().OnRecord(r);
    }
    // Tabelle is the subfolder of the temporary folder that holds alert.xml and the pending mail
    // file.
    std::filesystem::path Tabelle() const { return dir.path().toStdString() + "/tabelle"; }

    QTemporaryDir dir;
    std::unique_ptr<AlertCentre> centre;
    std::vector<std::string> sent, status;
    std::vector<AlertBook::Id> fired;
    // now is what clock_ms returns; it stays 0 unless a test advances it.
    std::int64_t now = 0;
};

// An alert on the last price with Massimo 10 fires on the first quote above the line; its state
// changes at once, but the fired signal, the save and the mail only follow the end of the line.
TEST(AlertCentre, FiresAfterTheLineMailsOnceAnsweredAndSaves) {
    Harness h;
    TDatiAlert a;
    a.Codice = "11_ABC";
    a.Descrizione = "Banca Alver";
    a.Massimo = 10;
    a.Segnalazione = kSignalBeep | kSignalMail;
    a.Email = "mario.rossi@esempio.it";
    const AlertBook::Id id = h.centre->Book().Add(a);

    // 10.5 is above Massimo 10, so this first update fires the alert; 10.5 later shows up in the
    // mail body as the trigger value.
    h.Quote("11_ABC", QuoteField::Last, 10.5);
    h.Quote("11_ABC", QuoteField::Last, 11); // same line: no second fire
    EXPECT_EQ(h.centre->Book().Find(id)->Stato, kStateFired) << "the state changes at once";
    EXPECT_TRUE(h.fired.empty()) << "nothing else happens inside the line";
    // OnLineEnd closes the quote line; only after it is the fired id emitted, asynchronously,
    // hence the bounded spin.
    h.centre->Sink().OnLineEnd();
    ASSERT_TRUE(testing::SpinUntil([&] { return !h.fired.empty(); }, 2000));
    EXPECT_EQ(h.fired, std::vector<AlertBook::Id>{id});
    ASSERT_TRUE(testing::SpinUntil(
        [&] { return std::filesystem::exists(h.Tabelle() / "alert.xml"); }, 2000));
    // Reloaded from disk, the fired alert reads back as disabled, the rule the alert file applies
    // to fired alerts.
    const AlertLoadResult saved = CaricaAlert(h.Tabelle());
    ASSERT_EQ(saved.alerts.size(), 1u);
    EXPECT_EQ(saved.alerts[0].Stato, kStateDisabled);

    // true says the service link is up, so the first queued mail goes out at once as one SENDSMTP
    // line through send.
    h.centre->InviaMailAlert(true);
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_NE(h.sent[0].find("&subject=Alert su Banca Alver|"), std::string::npos) << h.sent[0];
    // The body is percent-encoded, so its spaces and the decimal comma of 10,5 appear as %20 and
    // %2C.
    EXPECT_NE(h.sent[0].find("Ultimo%20Prezzo%2010%2C5"), std::string::npos) << h.sent[0];
    // No status yet: a status text is produced only by the service's answer.
    EXPECT_TRUE(h.status.empty());
    std::string pending;
    ASSERT_TRUE(ReadWholeFile(h.Tabelle() / "alert-mail.pending", pending, nullptr));
    EXPECT_FALSE(pending.empty()) << "the queue is kept until the service answers";
    // The OK answer for the in-flight address returns true, reports the delivery in status and
    // empties the pending file on disk.
    EXPECT_TRUE(h.centre->HandleServerLine(ServerLineKind::SendSmtpOk,
                                           "SENDSMTP:OK mario.rossi@esempio.it"));
    ASSERT_EQ(h.status.size(), 1u);
    EXPECT_EQ(h.status[0], "Inviato alert a mario.rossi@esempio.it");
    ASSERT_TRUE(ReadWholeFile(h.Tabelle() / "alert-mail.pending", pending, nullptr));
    EXPECT_TRUE(pending.empty());
    // The delivery log lies in the folder itself, not in tabelle, and records both the firing and
    // the queued mail.
    std::string deliveries;
    ASSERT_TRUE(
        ReadWholeFile(h.dir.path().toStdString() + "/alert-deliveries.log", deliveries, nullptr));
    EXPECT_NE(deliveries.find("alert fired: 11_ABC"), std::string::npos) << deliveries;
    EXPECT_NE(deliveries.find("mail queued for mario.rossi@esempio.it"), std::string::npos);
}

// A headline whose instrument list names the alert's ISIN fires a news alert and stores the title
// as Notizia; an error answer from the service removes the mail from the queue.
TEST(AlertCentre, HeadlinesFireNewsAlertsAndErrorsDropTheMail) {
    Harness h;
    TDatiAlert n;
    n.Codice = "11_ABC";
    n.Isin = "IT0001";
    n.Descrizione = "Banca Alver";
    n.Parametro = kParamNews;
    n.Segnalazione = kSignalMail;
    n.Email = "a@b.it";
    const AlertBook::Id id = h.centre->Book().Add(n);
    // Instrument list, link and title travel Base64-encoded; the list here names IT0001, the
    // alert's Isin.
    const std::string line = "HN I|1|2|20261213090000|" + Base64Encode("{IT0001}") + "|" +
                             Base64Encode("http://x") + "|" + Base64Encode("Nuovo piano");
    EXPECT_TRUE(h.centre->HandleServerLine(ServerLineKind::Headline, line));
    ASSERT_TRUE(testing::SpinUntil([&] { return !h.fired.empty(); }, 2000));
    EXPECT_EQ(h.centre->Book().Find(id)->Notizia, "Nuovo piano");
    // A malformed headline is still reported as handled and leaves the alert already fired
    // untouched.
    EXPECT_TRUE(h.centre->HandleServerLine(ServerLineKind::Headline, "HN I|broken"));

    h.centre->InviaMailAlert(true);
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_NE(h.sent[0].find("Notizie%20sul%20titolo%20Nuovo%20piano"), std::string::npos);
    // The error answer carries the address, then the reason after a pipe; the status text puts the
    // reason in parentheses.
    h.centre->HandleServerLine(ServerLineKind::SendSmtpError, "SENDSMTP-ERROR a@b.it|rifiutato");
    EXPECT_EQ(h.status.back(), "Alert: mancato invio a a@b.it (rifiutato)");
    // A minute later a resend would be due if the mail were still queued; none goes out, so the
    // error removed it.
    h.now += 60000;
    h.centre->InviaMailAlert(true);
    EXPECT_EQ(h.sent.size(), 1u) << "a refused mail is not sent again";
}

// A mail queued while offline is kept on disk and picked up by a second centre opened on the same
// folder; with saves not allowed, SaveNow fails and writes no alert file.
TEST(AlertCentre, PendingMailsSurviveARestartAndLimitedModeSavesNothing) {
    Harness h;
    h.centre->QueueMail({"a@b.it", "s", "b"});
    h.centre->InviaMailAlert(false); // offline: kept
    // h.dir outlives the reset centre, so the pending file stays on disk for the next Open.
    h.centre.reset();
    std::string message;
    // The same folder, another centre.
    AlertCentre::Setup s;
    // Only send is set on this Setup; the other callbacks stay default-constructed.
    std::vector<std::string> sent;
    s.send = [&](std::string_view l) { sent.emplace_back(l); };
    AlertCentre second(std::move(s));
    second.Open(h.dir.path().toStdString(), "demo", "VLQ", message);
    EXPECT_EQ(second.Mails().size(), 1u);
    second.InviaMailAlert(true);
    EXPECT_EQ(sent.size(), 1u);

    // With saves not allowed, SaveNow returns false even after the book changed, and alert.xml is
    // never created.
    second.SetSavesAllowed(false);
    second.Book().Add(TDatiAlert{});
    EXPECT_FALSE(second.SaveNow());
    EXPECT_FALSE(std::filesystem::exists(h.Tabelle() / "alert.xml"));
}

} // namespace
} // namespace velq

namespace velq {
namespace {

// Append fails until Open gives a path and a size bound in bytes; each record becomes one line,
// and past the bound the older content moves to a .1 file.
TEST(DeliveryLog, BoundedAndRotated) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/alert-deliveries.log";
    DeliveryLog log;
    EXPECT_FALSE(log.Append("2026-12-13 09:00:00", "not open yet"));
    log.Open(file, 100);
    // CR and LF inside a record are turned into spaces, so the record stays one line: timestamp, a
    // space, the text, a newline.
    ASSERT_TRUE(log.Append("2026-12-13 09:00:00", "beep\r\nforged line"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text, nullptr));
    EXPECT_EQ(text, "2026-12-13 09:00:00 beep  forged line\n") << "one line per record";
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(log.Append("2026-12-13 09:00:01", "mail queued for mario.rossi@esempio.it"));
    ASSERT_TRUE(ReadWholeFile(file, text, nullptr));
    // Ten more records overflow the 100-byte bound; the current file may run up to 60 bytes past
    // it, about one record, and the earlier lines are found in the .1 file.
    EXPECT_LE(text.size(), 100u + 60u);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".1"));
}

} // namespace
} // namespace velq
