// RunQuery as a request object: answer, error, silence, and other ids left alone.
#include "base/base64.h"
#include "service/dispatcher.h"
#include "service/sql_query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace velq {
namespace {

// Reuses an application object that another test made. Otherwise it builds one whose argc and argv
// are static, since QCoreApplication keeps referring to them for its whole life.
QCoreApplication& App() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing; // another test of this program made it
    static int argc = 1;
    static char name[] = "sql_query_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` or the limit (tests only).
template <typename F> void SpinUntil(F done, int limit_ms) {
    // Each pass handles pending events for up to 10 ms, so the wait may overrun limit_ms slightly;
    // the caller checks the result itself.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One integer field a and one row with a=7, the value the chunked test reads back.
const std::string kXml = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"a\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                         "<ROWDATA><ROW a=\"7\"/></ROWDATA></DATAPACKET>";

class SqlQueryTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    TDispatcher dispatcher;
    std::vector<std::string> sent;
    SqlQuery::Sender sender = [this](const std::string& l) { sent.push_back(l); };
};

TEST_F(SqlQueryTest, AnswerInChunksFillsTheTable) {
    SqlQuery q(dispatcher, sender);
    std::optional<SqlResult> result;
    std::vector<std::pair<int, int>> progress;
    q.Start(
        "ANA", "select a from t;", 15, [&](SqlResult& r) { result = std::move(r); },
        [&](int p, int m) { progress.emplace_back(p, m); });
    ASSERT_EQ(sent.size(), 1u);
    const std::string& id = q.RequestId();
    // The request id starts with {SQLM-, and every answer line for this query starts with that id.
    EXPECT_EQ(id.rfind("{SQLM-", 0), 0u);
    EXPECT_EQ(sent[0], id + "SQL ANA|" + Base64Encode("select a from t;") + "|0");

    const std::string b64 = Base64Encode(kXml);
    // A line for another id is not handled by this query.
    bool other_handled = dispatcher.Multicast("{SQLM-other}SQL-END");
    EXPECT_FALSE(other_handled);
    EXPECT_TRUE(dispatcher.Multicast(id + "SQL-BEGIN"));
    EXPECT_EQ(progress.back(), std::make_pair(0, 100)); // no count: 100
    // The base64 text is split at an arbitrary point, and the chunk tag is accepted in either
    // case; the pieces are joined before decoding.
    dispatcher.Multicast(id + "sql:1|" + b64.substr(0, 10));
    dispatcher.Multicast(id + "SQL:2|" + b64.substr(10));
    EXPECT_FALSE(result);
    dispatcher.Multicast(id + "SQL-END");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok) << result->error;
    EXPECT_EQ(result->table.Text(0, 0), "7");
    // Ending the query unsubscribes it, so the dispatcher is empty and a repeated END goes
    // unhandled.
    EXPECT_EQ(dispatcher.Count(), 0u);
    EXPECT_FALSE(dispatcher.Multicast(id + "SQL-END")); // unsubscribed
}

TEST_F(SqlQueryTest, ErrorEndsTheQueryWithItsText) {
    SqlQuery q(dispatcher, sender);
    std::optional<SqlResult> result;
    q.Start("ANA", "bad", 15, [&](SqlResult& r) { result = std::move(r); });
    dispatcher.Multicast(q.RequestId() + "SQL-ERROR no such table");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->error, "SQL-ERROR no such table");
}

TEST_F(SqlQueryTest, SilenceAfterBeginEndsSoonerThanTheCallerTimeout) {
    SqlQuery q(dispatcher, sender);
    std::optional<SqlResult> result;
    // The last argument allows 200 ms of silence after SQL-BEGIN, which ends the query with
    // timeout long before the caller's 30.
    q.Start(
        "ANA", "x", 30, [&](SqlResult& r) { result = std::move(r); }, {}, 200);
    dispatcher.Multicast(q.RequestId() + "SQL-BEGIN 3");
    QElapsedTimer t;
    t.start();
    SpinUntil([&] { return result.has_value(); }, 5000);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->error, "timeout");
    EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(SqlQueryTest, BadPacketFails) {
    SqlQuery q(dispatcher, sender);
    std::optional<SqlResult> result;
    q.Start("ANA", "x", 15, [&](SqlResult& r) { result = std::move(r); });
    // Malformed XML gives an error whose text mentions data packet.
    dispatcher.Multicast(q.RequestId() + "SQL:1|" + Base64Encode("<nope"));
    dispatcher.Multicast(q.RequestId() + "SQL-END");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_NE(result->error.find("data packet"), std::string::npos);
}

} // namespace
} // namespace velq
