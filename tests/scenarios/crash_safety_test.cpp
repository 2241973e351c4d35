// A writer killed at any moment leaves every user file whole: a child process keeps replacing
// a scenario, a table and an alert-sized file, and is killed with SIGKILL at random moments;
// each file must then hold exactly its old or its new content.
#include "base/atomic_file.h"
#include "scenarios/scenario_doc.h"
#include "tables/table_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velq {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a scenario with `windows` Chart elements whose codes start with eight copies of `mark`.
// The two versions used below differ in both length and bytes, so a file holding a mix of them
// cannot equal either one.
std::string ScenarioText(int windows, char mark) {
    ScenarioDoc doc;
    for (int i = 0; i < windows; ++i) {
        ScenarioElement e;
        e.kind = "Chart";
        e.SetVar("code", std::string(8, mark) + std::to_string(i));
        e.pos = ScenarioRect{i, i, 300, 200};
        doc.elements.push_back(std::move(e));
    }
    return WriteScenarioXml(doc);
}

// Builds a table with fixed column widths and `rows` instruments named `mark` plus the row index.
// For example, Table(2, 'b') holds "b0" and "b1".
TableDocument Table(int rows, char mark) {
    TableDocument doc;
    doc.has_columns = true;
    doc.columns = {{0, 90}, {1, 180}};
    for (int i = 0; i < rows; ++i)
        doc.instruments.push_back({std::string(1, mark) + std::to_string(i), "Titolo"});
    return doc;
}

TEST(CrashSafety, FilesAreAlwaysOldOrNewAfterAKill) {
    char tmpl[] = "/tmp/velq_crash_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path scenario = dir / "default.scx", table = dir / "Mia.tbx", alerts = dir / "alert.xml";
    const std::string scenario_a = ScenarioText(40, 'a'), scenario_b = ScenarioText(60, 'b');
    const std::string alerts_a(64 * 1024, 'a'), alerts_b(80 * 1024, 'b');
    ASSERT_TRUE(WriteFileAtomically(scenario, scenario_a, nullptr));
    ASSERT_TRUE(WriteFileAtomically(alerts, alerts_a, nullptr));
    // Both table versions are captured by reading back what SaveTableFile wrote, so the
    // comparisons use its real bytes. The file is left in state b before the loop starts.
    ASSERT_TRUE(SaveTableFile(table, Table(300, 'a')));
    const std::string table_a = ReadAll(table);
    ASSERT_TRUE(SaveTableFile(table, Table(500, 'b')));
    const std::string table_b = ReadAll(table);

    // The fixed seed makes the same sequence of kill delays repeat on every run of the test.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    // The loop stops after 300 kills or 40 seconds, whichever comes first.
    for (; runs < 300 && std::chrono::steady_clock::now() - start < std::chrono::seconds(40);
         ++runs) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child alternates between writing version b and version a with no exit. Only the
        // SIGKILL ends it, so it never reaches the test code after the fork.
        if (child == 0) {
            for (int i = 0;; ++i) {
                const bool b = i % 2 == 0;
                WriteFileAtomically(scenario, b ? scenario_b : scenario_a, nullptr, true);
                SaveTableFile(table, Table(b ? 500 : 300, b ? 'b' : 'a'));
                WriteFileAtomically(alerts, b ? alerts_b : alerts_a, nullptr);
            }
        }
        // A random wait of 0 to 4000 microseconds makes the kill land at different points in the
        // write cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string s = ReadAll(scenario), t = ReadAll(table), a = ReadAll(alerts);
        ASSERT_TRUE(s == scenario_a || s == scenario_b) << "run " << runs << ": " << s.size();
        ASSERT_TRUE(t == table_a || t == table_b) << "run " << runs << ": " << t.size();
        ASSERT_TRUE(a == alerts_a || a == alerts_b) << "run " << runs << ": " << a.size();
    }
    // Enough kills must fit within the time cap for the check to mean something.
    EXPECT_GE(runs, 50);
    std::error_code ec;
    // The error_code overload stops a failed cleanup from throwing.
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace velq
