// The queue of changes: each operation against an answer OK, a refusal, silence and a late OK;
// one command in flight; answers with nothing in flight; an account refused keeps its movements.
#include "../e2e/spin_until.h"
#include "base/ole_date.h"
#include "portfolio/portfolio_requests.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace velq {
namespace {

// One QCoreApplication for the whole binary, created on first use. argc and argv are static
// because Qt needs them valid for the application's lifetime.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "portfolio_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The queue with a recording sender, a short deadline and a loaded book.
class Harness {
public:
    // The sender records every line and returns the online flag as its result. The domain is fixed
    // so every command carries "VLQ". The 80 ms deadline keeps the silent cases short. The list
    // lines leave one account and two movements in the book.
    Harness() {
        App();
        PortfolioRequests::Setup setup;
        // The lambda captures this, so a Harness must stay where it was built. The test constructs
        // its fresh copies in place.
        setup.send = [this](const std::string& line) {
            sent.push_back(line);
            return online;
        };
        setup.domain = [] { return std::string("VLQ"); };
        setup.log = [this](const std::string&, const std::string& t) { log.push_back(t); };
        setup.deadline_ms = 80;
        q = std::make_unique<PortfolioRequests>(setup);
        for (const char* l : {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:ROSSI|0.5|", "PORTF-ACCTS-END",
                              "PORTF-MOVS-BEGIN", "PORTF-MOVS:0000000001|20240102|E||1000|||ROSSI|0|",
                              "PORTF-MOVS:0000000002|20240103|A|IT.ENI|10|5|ENI|ROSSI|0|",
                              "PORTF-MOVS-END"})
            q->HandleLine(l);
    }
    // A valid purchase on the loaded account, with Id 3, the next after the two loaded movements.
    TPortafMov Buy() const {
        TPortafMov m;
        m.Id = MovementId(3);
        m.Data = *EncodeOleDate({2024, 1, 4});
        m.Tipo = 'A';
        m.Titolo = "IT.ENI";
        m.Prezzo = 11;
        m.Quantita = 2;
        m.Descrizione = "ENI";
        m.Conto = "ROSSI";
        return m;
    }
    // Answers the two list requests that the queue sends after a missing answer. The movement list
    // comes back empty.
    void Reload() {
        for (const char* l : {"PORTF-ACCTS-BEGIN", "PORTF-ACCTS:ROSSI|0.5|", "PORTF-ACCTS-END",
                              "PORTF-MOVS-BEGIN", "PORTF-MOVS-END"})
            q->HandleLine(l);
    }

    bool online = true;
    std::vector<std::string> sent, log;
    std::unique_ptr<PortfolioRequests> q;
};

class Requests : public ::testing::Test, public Harness {};

// Late means no answer within the deadline, with an OK arriving after the timeout.
enum class Answer { Ok, Refused, Silent, Late };

// Four operations meet four answers, each on a fresh harness. The applied predicate tells whether
// the operation's change reached the book.
TEST_F(Requests, EveryOperationAgainstEveryAnswer) {
    struct Op {
        const char* name;
        std::function<void(PortfolioRequests&, PortfolioRequests::Done)> run;
        std::function<bool(const PortfolioBook&)> applied;
    };
    const TPortafMov buy = Buy();
    const std::vector<Op> ops = {
        {"AggiungiConto", [](auto& r, auto d) { r.AggiungiConto({"VERDI", 0.1}, d); },
         [](const PortfolioBook& b) { return b.FindAccount("VERDI") != nullptr; }},
        {"EliminaConto", [](auto& r, auto d) { r.EliminaConto("ROSSI", d); },
         [](const PortfolioBook& b) { return b.FindAccount("ROSSI") == nullptr && b.Movimenti().empty(); }},
        {"AggiungiMovimento", [buy](auto& r, auto d) { r.AggiungiMovimento(buy, d); },
         [](const PortfolioBook& b) { return b.Movimenti().size() == 3; }},
        {"EliminaMovimenti", [](auto& r, auto d) { r.EliminaMovimenti("ROSSI", "2", d); },
         [](const PortfolioBook& b) { return b.Movimenti().size() == 1; }},
    };
    for (const Op& op : ops)
        for (Answer answer : {Answer::Ok, Answer::Refused, Answer::Silent, Answer::Late}) {
            SCOPED_TRACE(std::string(op.name) + " answer " + std::to_string(int(answer)));
            Harness fresh; // a clean book for each case
            auto& r = *fresh.q;
            std::optional<PortfolioOutcome> outcome;
            std::string message;
            // The callback stores both outcome and message, joined by the comma operator, so the
            // test can check what it was given.
            op.run(r, [&](PortfolioOutcome o, const std::string& m) { outcome = o, message = m; });
            // Every operation sends exactly one line at once, and the queue stays busy until that
            // line is answered.
            ASSERT_EQ(fresh.sent.size(), 1u);
            EXPECT_TRUE(r.Busy());
            // In the Silent and Late cases nothing is fed; the test spins the event loop for up to
            // 2 s while the 80 ms deadline fires the callback.
            if (answer == Answer::Ok)
                r.HandleLine("PORTF:OK");
            else if (answer == Answer::Refused)
                r.HandleLine("SHOWMSG:PORTF conto inesistente");
            else
                ASSERT_TRUE(testing::SpinUntil([&] { return outcome.has_value(); }, 2000));
            ASSERT_TRUE(outcome);
            const PortfolioOutcome want = answer == Answer::Ok        ? PortfolioOutcome::Accepted
                                          : answer == Answer::Refused ? PortfolioOutcome::Refused
                                                                      : PortfolioOutcome::NoAnswer;
            EXPECT_EQ(*outcome, want);
            // The book changes only on an OK. A refusal or a timeout leaves it as loaded.
            EXPECT_EQ(op.applied(r.Book()), answer == Answer::Ok);
            if (answer == Answer::Refused)
                EXPECT_EQ(message, "PORTF conto inesistente");
            if (answer == Answer::Silent || answer == Answer::Late) {
                // Never counted as done: the lists are asked for again...
                EXPECT_EQ(message, PortfolioRequests::kNoAnswerText);
                // After a timeout, the queue sends the account list request and then the movement
                // list request, each followed by the domain.
                ASSERT_EQ(fresh.sent.size(), 3u);
                EXPECT_EQ(fresh.sent[1], "PORTF-ACCTS VLQ");
                EXPECT_EQ(fresh.sent[2], "PORTF-MOVS VLQ");
                // ...and a late answer before they are back is ignored, as is the next command
                // until then.
                r.AggiungiConto({"NERI", 0}, [](auto, auto&) {});
                if (answer == Answer::Late)
                    r.HandleLine("PORTF:OK");
                EXPECT_EQ(fresh.sent.size(), 3u);
                fresh.Reload();
                ASSERT_EQ(fresh.sent.size(), 4u);
                // Once both lists are back, the held command goes out, with its zero commission
                // written as "0".
                EXPECT_EQ(fresh.sent[3], "ADD-PORTF-ACCT VLQ|NERI|0|");
            }
        }
}

TEST_F(Requests, OneInFlightAnswersInOrder) {
    std::vector<std::pair<std::string, PortfolioOutcome>> done;
    // Two commands are queued before any answer. The callbacks record the order in which the
    // outcomes arrive.
    q->AggiungiConto({"A", 0}, [&](PortfolioOutcome o, auto&) { done.push_back({"A", o}); });
    q->AggiungiConto({"B", 0}, [&](PortfolioOutcome o, auto&) { done.push_back({"B", o}); });
    EXPECT_EQ(sent.size(), 1u); // the second waits for the first's answer
    q->HandleLine("PORTF:OK");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "ADD-PORTF-ACCT VLQ|B|0|");
    // A SHOWMSG line starting with PORTF settles the command in flight as refused.
    q->HandleLine("SHOWMSG:PORTF conto gi\xE0 presente");
    q->HandleLine("PORTF:OK"); // nothing in flight: logged, ignored
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].second, PortfolioOutcome::Accepted);
    EXPECT_EQ(done[1].second, PortfolioOutcome::Refused);
    EXPECT_FALSE(q->Busy());
    EXPECT_TRUE(q->Book().FindAccount("A"));
    EXPECT_FALSE(q->Book().FindAccount("B"));
    // A service message naming PORTF with nothing in flight refuses nothing.
    EXPECT_TRUE(q->HandleLine("SHOWMSG:PORTF manutenzione"));
    EXPECT_FALSE(q->HandleLine("SHOWMSG:altro"));
}

// The account name is normalised to upper case before it is sent. After the refusal the queue
// sends nothing more, and both movements stay in the book.
TEST_F(Requests, RefusedAccountDeletionSendsNothingMore) {
    std::optional<PortfolioOutcome> outcome;
    q->EliminaConto("rossi", [&](PortfolioOutcome o, auto&) { outcome = o; });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "DEL-PORTF-ACCT VLQ|ROSSI|");
    q->HandleLine("SHOWMSG:PORTF rifiutato");
    EXPECT_EQ(outcome, PortfolioOutcome::Refused);
    EXPECT_EQ(sent.size(), 1u); // no DEL-PORTF-MOV one by one
    EXPECT_EQ(q->Book().Movimenti().size(), 2u);
}

// None of these reach the sender: a pipe in the name, a description whose CR LF would add a second
// command line, and a movement Id absent from the book. A send attempted while offline fails too.
// Each reports NotSent and leaves the queue idle.
TEST_F(Requests, MalformedOrOfflineNeverSent) {
    std::vector<PortfolioOutcome> outcomes;
    auto keep = [&](PortfolioOutcome o, auto&) { outcomes.push_back(o); };
    q->AggiungiConto({"A|B", 0}, keep);
    TPortafMov bad = Buy();
    bad.Descrizione = "ENI\r\nADD-PORTF-ACCT VLQ|X|0|";
    q->AggiungiMovimento(bad, keep);
    q->EliminaMovimenti("ROSSI", "99", keep);
    EXPECT_TRUE(sent.empty());
    online = false;
    q->AggiungiConto({"C", 0}, keep);
    EXPECT_EQ(outcomes, std::vector<PortfolioOutcome>(4, PortfolioOutcome::NotSent));
    EXPECT_FALSE(q->Busy());
}

TEST_F(Requests, LinkLostWithACommandInFlightReloadsAtTheNextLogin) {
    std::optional<PortfolioOutcome> outcome;
    q->AggiungiConto({"A", 0}, [&](PortfolioOutcome o, auto&) { outcome = o; });
    q->SessionLost();
    EXPECT_EQ(outcome, PortfolioOutcome::NotSent);
    q->SessionOnline();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], "PORTF-MOVS VLQ");
    EXPECT_TRUE(q->Busy());
}

} // namespace
} // namespace velq
