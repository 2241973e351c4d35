// The service-mode object store against a scripted service in the test: a fetch that gets no
// answer makes the object unavailable (never written, never published) until a late answer
// brings it; uploads wait in the journal until a read-back confirms them.
#include "base/base64.h"
#include "scenarios/service_object_store.h"
#include "service/dispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Returns the existing application or creates one once. argc and argv are static because
// QCoreApplication requires them to stay valid for its whole life.
QCoreApplication& App() {
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "service_store_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Pumps events in 10 ms slices until `done` holds or the limit passes. The extra DeferredDelete
// pass destroys objects scheduled with deleteLater, which processEvents alone does not do here.
template <typename F> void SpinUntil(F done, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class ServiceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        char tmpl[] = "/tmp/velq_svc_XXXXXX";
        user = ::mkdtemp(tmpl);
        ServiceObjectStore::Link link;
        link.dispatcher = &dispatcher;
        // Outgoing lines are collected in `sent` instead of going to a service. The 50 ms deadline
        // makes an unanswered fetch fail well inside SpinUntil's 2000 ms limit.
        link.send = [this](const std::string& l) { sent.push_back(l); };
        link.url = [](std::string_view command, std::string_view params) {
            return "http://w/UserData/" + std::string(command) + ".ashx?" + std::string(params);
        };
        link.deadline_ms = 50;
        link.linger_ms = 5000;
        store = std::make_unique<ServiceObjectStore>(user, user / "prog", link);
        store->PreparaCartelleUtente(false);
        store->SessionOnline();
    }
    void TearDown() override {
        store.reset();
        std::error_code ec;
        fs::remove_all(user, ec);
    }
    // Answers the last request sent with `bytes` under the name it asked for.
    void Answer(const std::string& request, const std::string& bytes) {
        // The tag runs up to the first '}'. After one space, the request starts with "GETFILE ",
        // which is 8 characters, so the name runs from there to the '|'. For "...} GETFILE
        // \web-cache\Mia.tbx|..." the name is "\web-cache\Mia.tbx". The answer is sent as begin,
        // one base64 chunk, and end, all under the same tag.
        const std::string tag = request.substr(0, request.find('}') + 1);
        std::string rest = request.substr(tag.size());
        if (rest[0] == ' ')
            rest.erase(0, 1);
        const std::string name = rest.substr(8, rest.find('|') - 8);
        dispatcher.Multicast(tag + "FILE-BEGIN " + name + "|1");
        dispatcher.Multicast(tag + "FILE:" + name + "|1|" + Base64Encode(bytes));
        dispatcher.Multicast(tag + "FILE-END " + name + "|1");
    }
    bool SentContains(const std::string& text) const {
        for (const std::string& l : sent)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    TDispatcher dispatcher;
    fs::path user;
    std::vector<std::string> sent;
    std::unique_ptr<ServiceObjectStore> store;
};

TEST_F(ServiceStoreTest, AnUnansweredFetchLeavesTheTableUnavailableUntilALateAnswer) {
    // The outer optional records whether the callback ran, and the inner one whether it gave a
    // path.
    std::optional<std::optional<fs::path>> got;
    store->PercorsoTabella("Mia", [&](std::optional<fs::path> p) { got = p; });
    ASSERT_FALSE(sent.empty());
    const std::string request = sent.back();
    EXPECT_NE(request.find("} GETFILE \\web-cache\\Mia.tbx|"), std::string::npos) << request;
    SpinUntil([&] { return got.has_value(); }, 2000);
    ASSERT_TRUE(got);
    // After the deadline the callback gives no path, no local file exists, and publishing is
    // refused without sending any PUTFILE.
    EXPECT_FALSE(*got);
    EXPECT_FALSE(store->PercorsoTabellaLocale("Mia")) << "never written over";
    EXPECT_FALSE(store->PubblicaTabella("Mia"));
    EXPECT_FALSE(SentContains("PUTFILE"));
    Answer(request, "<VlQ2 />"); // the late answer
    // The late answer is still stored and makes the local file appear with its exact bytes.
    ASSERT_TRUE(store->PercorsoTabellaLocale("Mia"));
    std::ifstream in(*store->PercorsoTabellaLocale("Mia"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<VlQ2 />");
}

TEST_F(ServiceStoreTest, AnUploadCountsOnceTheReadBackMatches) {
    const auto path = store->PercorsoScenarioLocale("Mio");
    ASSERT_TRUE(path);
    std::ofstream(*path) << "<VlqScenario/>";
    ASSERT_TRUE(store->PubblicaScenario("Mio"));
    // Publishing adds one journal entry. The PUTFILE-END line carries the address built by
    // link.url.
    ASSERT_EQ(store->Journal().Entries().size(), 1u);
    EXPECT_TRUE(SentContains("PUTFILE-END Mio|1|http://w/UserData/SetObject.ashx?&objType=scenario&objKey=Mio"));
    const std::string readback = sent.back();
    // The read-back fetches into web-cache\verify. An answer that differs leaves the entry in
    // place.
    EXPECT_NE(readback.find("GETFILE \\web-cache\\verify\\"), std::string::npos) << readback;
    Answer(readback, "<VlqScenario/> but different");
    EXPECT_EQ(store->Journal().Entries().size(), 1u) << "a different copy confirms nothing";

    // A second publish with a matching read-back empties the journal and removes the verify copy.
    ASSERT_TRUE(store->PubblicaScenario("Mio"));
    Answer(sent.back(), "<VlqScenario/>");
    EXPECT_TRUE(store->Journal().Entries().empty());
    EXPECT_FALSE(fs::exists(store->Cache() / "verify" / "2-Mio.scx"));
}

TEST_F(ServiceStoreTest, ListsRefuseUnsafeNamesAndKeepUnconfirmedWork) {
    const auto path = store->PercorsoTabellaLocale("Nuova");
    std::ofstream(*path) << "x";
    store->PubblicaTabella("Nuova");
    std::optional<std::vector<std::string>> names;
    store->ListaTabelle([&](std::vector<std::string> n) { names = std::move(n); });
    // The list answer is CRLF-separated. "..\x", "a|b" and "}" are dropped, and "Nuova" stays
    // because its upload is unconfirmed. The order A, b, Nuova shows the sort ignores case.
    Answer(sent.back(), "b\r\n..\\x\r\na|b\r\n}\r\nA\r\n");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"A", "b", "Nuova"}));
    // Renaming an unfetched scenario fails without a line; deleting a table uses CSCE.
    const std::size_t before = sent.size();
    // The rename fails at once, and its unchanged send count proves no line went out.
    EXPECT_FALSE(store->RinominaScenario("x", "y"));
    EXPECT_EQ(sent.size(), before);
    // The delete sends a PUTFILE-BEGIN with count 0, and the first line after `before` starts with
    // "{CSCE-".
    EXPECT_TRUE(store->EliminaTabella("b"));
    EXPECT_TRUE(SentContains("PUTFILE-BEGIN b|0"));
    EXPECT_EQ(sent[before].rfind("{CSCE-", 0), 0u);
}

} // namespace
} // namespace velq
