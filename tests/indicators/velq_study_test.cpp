// velq-study as a user runs it: a MACD over a CSV file, the same computed live, the list of
// types, and the messages for mistakes.
#include "study_runner.h"

extern "C" {
#include "indicators.h"
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <sstream>
#include <sys/wait.h>

namespace velq {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Status -1 means popen failed or the child did not end with a normal exit, so any check against
// an expected code fails.
struct Result {
    int status = -1;
    std::string out; // standard output and standard error together
};

// The arguments are pasted into a shell command unquoted, so a test can pass shell syntax such as
// "< file". The 2>&1 merges error messages into out, where the tests look for them. Output is read
// in 4096-byte chunks until EOF.
Result RunTool(const std::string& args) {
    Result r;
    const std::string command = std::string(VELQ_STUDY_TOOL) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    // On failure out stays empty and status stays -1.
    if (pipe == nullptr)
        return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A child killed by a signal reports -1 rather than a code that might match an expected 1 or
    // 2.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Rows splits on newlines and then on commas, with no quoting, so a cell may not contain a comma.
std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream fields(line);
        while (std::getline(fields, cell, ','))
            cells.push_back(cell);
        // getline drops an empty last field. "d,1.5,," yields only "d", "1.5" and "", and this
        // adds the fourth cell. Without it rows[1][2] and the column count would be off on rows
        // whose last column is blank.
        if (!line.empty() && line.back() == ',')
            cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}

class VelqStudyTool : public ::testing::Test {
protected:
    // The process id in the name keeps test binaries that run at once from writing the same file.
    // Bar i is dated i days after the first day, so the dates are consecutive.
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("velq-study-" + std::to_string(::getpid()) + ".csv");
        bars_ = test::RandomBars(80, 21);
        std::ofstream out(path_);
        out << "Date,Open,High,Low,Close,Volume\n";
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            const Bar& b = bars_[i];
            // Day 45000 is 2023-03-13.
            const std::chrono::year_month_day day{
                std::chrono::sys_days{std::chrono::year{2023} / 3 / 13} +
                std::chrono::days{static_cast<int>(i)}};
            char line[256];
            // %.17g keeps enough digits for each double to read back exactly, so the tool sees the
            // same closes that ti_macd gets below.
            std::snprintf(line, sizeof line, "%04d-%02u-%02u,%.17g,%.17g,%.17g,%.17g,%.0f\n",
                          static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                          static_cast<unsigned>(day.day()), b.open, b.high, b.low, b.close,
                          b.volume);
            out << line;
        }
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
    std::vector<Bar> bars_;
};

TEST_F(VelqStudyTool, ComputesAMacdFromACsvFile) {
    const Result r = RunTool("MAC --csv " + path_.string() +
                             " Periodo=13 Periodo2=5 PeriodoSegnale=4 --field 5");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto rows = Rows(r.out);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"date", "MACD", "Trigger", "Differenza"}));
    // With a long period of 13 the first output is bar 12, leaving 80 - 12 = 68 data rows under
    // the header. Bar 12 is 2023-03-13 plus 12 days.
    ASSERT_EQ(rows.size(), 1u + 80 - 12);
    EXPECT_EQ(rows[1][0], "2023-03-25"); // index 12
    EXPECT_EQ(rows[1][2], "");           // no signal yet

    std::vector<double> close;
    for (const Bar& b : bars_)
        close.push_back(b.close);
    const double options[] = {5, 13, 4};
    std::vector<double> macd(80), signal(80), hist(80);
    const double* in[] = {close.data()};
    double* out[] = {macd.data(), signal.data(), hist.data()};
    // ti_macd writes its 68 outputs from index 0, so macd[k] lines up with data row k + 1.
    ASSERT_EQ(ti_macd(80, in, options, out), TI_OKAY);
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
        EXPECT_TRUE(test::Near(std::stod(rows[k + 1][1]), macd[k])) << k;
        // The trigger is compared only from k = 4 on, because the tool leaves earlier trigger
        // cells blank, as row 1 shows.
        if (k >= 4)
            EXPECT_TRUE(test::Near(std::stod(rows[k + 1][2]), signal[k])) << k;
    }
}

TEST_F(VelqStudyTool, LiveFeedGivesTheSameLines) {
    const std::string args = "BOL --csv " + path_.string() + " Periodo=10 TipoMediaMobile=2";
    const Result batch = RunTool(args);
    // The --live run must print exactly the text of the batch run.
    const Result live = RunTool(args + " --live");
    ASSERT_EQ(batch.status, 0) << batch.out;
    EXPECT_EQ(batch.out, live.out);
    // With no --csv the data comes through the shell redirect on standard input, and the output
    // must still match.
    const Result from_stdin = RunTool("BOL Periodo=10 TipoMediaMobile=2 < " + path_.string());
    EXPECT_EQ(batch.out, from_stdin.out);
}

TEST_F(VelqStudyTool, ListsTypesAndReportsMistakes) {
    const Result list = RunTool("--list");
    EXPECT_EQ(list.status, 0);
    EXPECT_THAT(list.out, HasSubstr("MAC\tMov.Avg. Conv/Diver (MACD)"));
    EXPECT_THAT(list.out, HasSubstr("  Periodo=26  (integer, Periodo superiore, min 1)"));
    EXPECT_THAT(list.out, HasSubstr("ADX\tAverage Directional Index (ADX)\n"));
    EXPECT_THAT(list.out, Not(HasSubstr("not computed")));

    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    // In these cases argument and input errors exit with 2, and errors reported by the study
    // itself, in its own messages, exit with 1.
    const Case cases[] = {
        {"MAC --csv " + path_.string() + " Nope=3", 2, "no settable parameter \"Nope\""},
        {"XYZ --csv " + path_.string(), 2, "unknown study type \"XYZ\""},
        {"TVI --csv " + path_.string() + " MTV=0", 1, "Per il minimum tick inserire"},
        {"MAC --csv /nonexistent/file.csv", 2, "cannot read"},
        {"MAC --field 12", 2, "bad value for --field"},
        {"MAC --csv " + path_.string() + " Periodo=5 Periodo2=9", 1,
         "Il periodo inferiore deve essere impostato"},
        {"", 2, "no study code given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_THAT(r.out, HasSubstr(c.says));
    }
}

TEST_F(VelqStudyTool, ComputesEveryListedType) {
    // Every type the library registers computes on a history, batch and live alike.
    const Result list = RunTool("--list");
    std::vector<std::string> codes;
    std::istringstream lines(list.out);
    // Lines of --list that start with a space are parameter lines. Any other nonempty line begins
    // with a study code followed by a tab.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != ' ')
            codes.push_back(line.substr(0, line.find('\t')));
    ASSERT_EQ(codes.size(), 34u);
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        const Result batch = RunTool(code + " --compact --csv " + path_.string());
        EXPECT_EQ(batch.status, 0) << batch.out;
        // More than one newline means a header and at least one data line.
        EXPECT_GT(std::count(batch.out.begin(), batch.out.end(), '\n'), 1) << batch.out;
        EXPECT_THAT(batch.out, Not(HasSubstr("nan")));
        if (code == "TD" || code == "SEC" || code == "VOL")
            continue; // a live tick adds to these, or the host draws them
        const Result live = RunTool(code + " --compact --live --csv " + path_.string());
        EXPECT_EQ(live.out, batch.out);
    }
}

TEST_F(VelqStudyTool, BadCsvNamesTheLine) {
    {
        std::ofstream out(path_);
        out << "date,close\n2024-01-02,10\n2024-01-03,1O.5\n";
    }
    const Result r = RunTool("MMO --csv " + path_.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, HasSubstr("line 3: bad number \"1O.5\""));
}

} // namespace
} // namespace velq
