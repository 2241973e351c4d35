// velq-chart run as a script would: a chart file with studies and drawings rendered over a
// CSV history to PNG and SVG, a damaged file checked, an instrument's charts listed.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

// Fixture folder set by the build, holding drawn.chd, history.csv and broken.chd.
const std::filesystem::path kFixtures = VELQ_CHART_FIXTURES;

// status stays -1 when popen fails or the tool ends without a normal exit; out holds standard
// output only.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the tool through the shell on the offscreen platform, so no display is needed, with
// standard error thrown away; args is pasted in as it is, so each caller quotes its own paths.
ToolRun Tool(const std::string& args) {
    ToolRun r;
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen \"") + VELQ_CHART_TOOL +
                                "\" " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return r;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    // Reads in 4096-byte pieces until fread returns 0 at the end of the output.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        r.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // WEXITSTATUS is read only after WIFEXITED, so a tool ended by a signal gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The whole file in binary mode.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velq-chart-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

TEST(VelqChart, RendersAChartFileToPngAndSvg) {
    TempDir dir;
    const std::string chart = (kFixtures / "drawn.chd").string();
    const std::string csv = (kFixtures / "history.csv").string();
    const auto png = dir.path / "c.png";
    ASSERT_EQ(Tool("\"" + chart + "\" --csv \"" + csv + "\" --out \"" + png.string() +
                   "\" --size 800x500")
                  .status,
              0);
    const std::string image = Slurp(png);
    // A PNG file starts with one byte and then "PNG", and a drawn chart is expected to exceed 2000
    // bytes.
    ASSERT_GT(image.size(), 2000u);
    EXPECT_EQ(image.substr(1, 3), "PNG");
    const auto svg = dir.path / "c.svg";
    ASSERT_EQ(Tool("\"" + chart + "\" --csv \"" + csv + "\" --out \"" + svg.string() + "\"").status,
              0);
    const std::string vector = Slurp(svg);
    EXPECT_NE(vector.find("<svg"), std::string::npos);
    EXPECT_NE(vector.find("tendenza"), std::string::npos); // the trend line's description
    EXPECT_NE(vector.find("RSI top-line"), std::string::npos);
    // Without a history there is nothing to draw on.
    EXPECT_EQ(Tool("\"" + chart + "\" --out \"" + png.string() + "\"").status, 2);
}

TEST(VelqChart, CheckReportsWhatIsWrong) {
    // --check exits with 1 and prints one message per problem; a sound file exits with 0 and
    // prints nothing.
    const ToolRun bad = Tool("--check \"" + (kFixtures / "broken.chd").string() + "\"");
    EXPECT_EQ(bad.status, 1);
    for (const char* text : {"periodo non valido: 99", "data non valida in DataFine: ieri",
                             "tipo XYZ sconosciuto", "usa NOPE_Line_1", "Periodo non e' un numero"})
        EXPECT_NE(bad.out.find(text), std::string::npos) << text;
    const ToolRun good = Tool("--check \"" + (kFixtures / "drawn.chd").string() + "\"");
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_TRUE(good.out.empty());
}

TEST(VelqChart, ListsTheChartsOfAnInstrument) {
    TempDir dir;
    std::ofstream(dir.path / "EUR%47%USD.chd") << "[Main]\r\nDescrizioneGr=Cambio\r\n[OpzGrafico]\r\nPeriodoRaggr=32\r\n";
    std::ofstream(dir.path / "EUR%47%USD-2.chd") << "[Main]\r\nDescrizioneGr=Seconda\r\n";
    std::ofstream(dir.path / "ALTRO.chd") << "[Main]\r\nDescrizioneGr=No\r\n";
    const ToolRun r = Tool("--list \"" + dir.path.string() + "\" EUR/USD");
    EXPECT_EQ(r.status, 0);
    // One chart per line: file name, description and period separated by tabs, with an empty
    // period when the file gives none; ALTRO.chd is not listed.
    EXPECT_EQ(r.out, "EUR%47%USD-2.chd\tSeconda\t\nEUR%47%USD.chd\tCambio\t32\n");
}

} // namespace
