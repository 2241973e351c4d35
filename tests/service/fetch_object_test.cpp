// Tagged object fetches as request objects: whole tags, deadline, late answers, uploads.
#include "base/base64.h"
#include "service/dispatcher.h"
#include "service/object_requests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Reuses an existing QCoreApplication or builds one. argc and argv are static because Qt keeps
// references to them for the application's lifetime.
QCoreApplication& App() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "fetch_object_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs events in 10 ms slices until `done` holds or `limit_ms` passes. It returns silently on
// timeout, so every caller checks the condition again.
template <typename F> void SpinUntil(F done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Deletions asked for outside a running loop wait for an explicit flush.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Returns the text up to and including the first '}'. With no '}', npos + 1 wraps to 0 and the
// result is empty.
std::string TagOf(const std::string& sent) {
    return sent.substr(0, sent.find('}') + 1);
}

class FetchObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // mkdtemp rewrites the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/velq_fetch_XXXXXX";
        base = ::mkdtemp(tmpl);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // Every fetch is a child of `owner`, which lets a test see when all of them have released
    // themselves. Request lines go to `sent` and log text to `logged`.
    FetchObject* New() {
        return new FetchObject(
            dispatcher, [this](const std::string& l) { sent.push_back(l); }, base,
            [this](const std::string& t) { logged.push_back(t); }, &owner);
    }
    // Answers with a one-chunk tagged transfer through the dispatcher; the chunk count, number and
    // name must all agree for the receiver to write the file.
    void Answer(const std::string& tag, const std::string& name, const std::string& bytes) {
        dispatcher.Multicast(tag + "FILE-BEGIN " + name + "|1");
        dispatcher.Multicast(tag + "FILE:" + name + "|1|" + Base64Encode(bytes));
        dispatcher.Multicast(tag + "FILE-END " + name + "|1");
    }
    TDispatcher dispatcher;
    QObject owner;
    fs::path base;
    std::vector<std::string> sent, logged;
};

TEST_F(FetchObjectTest, AnswersAreMatchedOnTheWholeTag) {
    std::optional<FetchResult> a_done, b_done;
    FetchObject* a = New();
    FetchObject* b = New();
    // Two fetches of the same kind: both tags begin with the kind and the name without
    // backslashes, and differ only in the part after it.
    a->Start("GSCE", "\\web-cache\\a.scx", "http://w/a", false,
             [&](const FetchResult& r) { a_done = r; });
    b->Start("GSCE", "\\web-cache\\b.scx", "http://w/b", false,
             [&](const FetchResult& r) { b_done = r; });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].substr(sent[0].find('}') + 1), "GETFILE \\web-cache\\a.scx|http://w/a");
    const std::string tag_a = TagOf(sent[0]), tag_b = TagOf(sent[1]);
    EXPECT_EQ(tag_a.rfind("{GSCE-web-cachea.scx-", 0), 0u);
    // Same prefix, another request: not ours.
    EXPECT_FALSE(dispatcher.Multicast("{GSCE-web-cachea.scx-0000}FILE-END \\web-cache\\a.scx|0"));
    Answer(tag_b, "\\web-cache\\b.scx", "B");
    EXPECT_FALSE(a_done);
    ASSERT_TRUE(b_done);
    EXPECT_TRUE(b_done->ok);
    Answer(tag_a, "\\web-cache\\a.scx", "A");
    ASSERT_TRUE(a_done);
    EXPECT_TRUE(a_done->ok);
    // The backslash path becomes folders under the base directory.
    EXPECT_EQ(a_done->path, base / "web-cache" / "a.scx");
    // Finished fetches delete themselves later; SpinUntil flushes those deferred deletions, after
    // which the dispatcher holds no registrations.
    SpinUntil([&] { return owner.children().isEmpty(); }, 1000);
    EXPECT_TRUE(owner.children().isEmpty()); // both released themselves
    EXPECT_EQ(dispatcher.Count(), 0u);
}

TEST_F(FetchObjectTest, AGivenUpFetchStillFillsTheCacheThenLetsGo) {
    std::vector<FetchResult> done;
    std::optional<FetchResult> late;
    QPointer<FetchObject> f = New();
    QObject::connect(f, &FetchObject::lateAnswer, &owner, [&](const FetchResult& r) { late = r; });
    // With the fourth argument true, the request line has a space between tag and GETFILE. The
    // first time value lapses with no answer, so the callback reports timed_out, yet the object
    // keeps listening.
    f->Start("GTBA", "\\web-cache\\t.tbx", "u", true,
             [&](const FetchResult& r) { done.push_back(r); }, 30, 5000);
    EXPECT_EQ(sent[0].substr(sent[0].find('}') + 1, 9), " GETFILE ");
    SpinUntil([&] { return !done.empty(); }, 2000);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].timed_out);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Listening());
    // The late answer still writes the file and comes out through lateAnswer; the callback is not
    // run a second time, and the object then deletes itself.
    Answer(TagOf(sent[0]), "\\web-cache\\t.tbx", "late");
    EXPECT_EQ(done.size(), 1u); // the callback ran once
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->ok);
    std::ifstream in(base / "web-cache" / "t.tbx");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "late");
    SpinUntil([&] { return f.isNull(); }, 1000);
    EXPECT_TRUE(f.isNull());
}

TEST_F(FetchObjectTest, LingerEndsAndAnErrorEndsAtOnce) {
    std::vector<FetchResult> done;
    QPointer<FetchObject> f = New();
    f->Start("GSCI", "\\web-cache\\Scenari.list", "u", false,
             [&](const FetchResult& r) { done.push_back(r); }, 20, 40);
    // With no answer at all, the fetch still leaves the dispatcher and deletes itself within the
    // wait.
    SpinUntil([&] { return f.isNull(); }, 2000);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(dispatcher.Count(), 0u);

    QPointer<FetchObject> g = New();
    g->Start("GSCE", "\\web-cache\\x.scx", "u", false,
             [&](const FetchResult& r) { done.push_back(r); });
    // FILE-ERROR ends the fetch at once: not ok, not timed out, and the server's text is logged.
    dispatcher.Multicast(TagOf(sent.back()) + "FILE-ERROR not found");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[1].ok);
    EXPECT_FALSE(done[1].timed_out);
    EXPECT_EQ(logged.back(), "Error on Server \"not found\"");
}

TEST_F(FetchObjectTest, APlantedNameWritesNothing) {
    std::optional<FetchResult> done;
    New()->Start("GTBA", "\\web-cache\\t.tbx", "u", true,
                 [&](const FetchResult& r) { done = r; });
    // A name climbing out with ".." is refused: nothing is written beside the base, the result is
    // not ok and a reason is logged.
    Answer(TagOf(sent[0]), "\\..\\..\\evil", "x");
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->ok);
    EXPECT_FALSE(fs::exists(base.parent_path() / "evil"));
    EXPECT_FALSE(logged.empty());
}

TEST_F(FetchObjectTest, StoreObjectSendsNothingForAMissingFile) {
    std::vector<std::string> lines;
    const auto send = [&](const std::string& l) { lines.push_back(l); };
    std::string error;
    const fs::path missing = base / "no.scx";
    // A missing file, or a name containing "|", sends nothing. 4097 bytes give begin, three chunks
    // and end, which makes 5 lines; "CSCE" with no file adds 2.
    EXPECT_FALSE(StoreObject(send, "SSCE", "no", "u", &missing, &error));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(StoreObject(send, "SSCE", "a|b", "u", nullptr, &error));
    EXPECT_TRUE(lines.empty());
    const fs::path present = base / "a.scx";
    std::ofstream(present) << std::string(4097, 'x');
    EXPECT_TRUE(StoreObject(send, "SSCE", "a", "u", &present, &error));
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_TRUE(StoreObject(send, "CSCE", "a", "u", nullptr, &error));
    EXPECT_EQ(lines.size(), 7u);
}

} // namespace
} // namespace velq
