// "Gestione contenuti" without its window: the button rules, the validators and the chart
// files (listed by description, renamed atomically, deleted only when asked).
#include "scenarios/content_charts.h"
#include "scenarios/content_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace velq {
namespace {
namespace fs = std::filesystem;

// Each row gives the page, the number of selected entries and the current text, with the expected
// Apri, Elimina and Rinomina states.
TEST(ContentRules, ButtonsByPageAndSelection) {
    struct Case {
        ContentPage page;
        int selected;
        const char* text;
        bool apri, elimina, rinomina;
    } cases[] = {
        {ContentPage::Scenari, 1, "Mercati", true, true, true},
        {ContentPage::Scenari, 0, "", true, false, false},
        {ContentPage::Scenari, 1, "[Predefinito]", true, false, false},
        {ContentPage::Tabelle, 1, "Titoli", true, true, true},
        {ContentPage::Tabelle, 0, "", true, false, false},
        {ContentPage::Grafici, 0, "", false, false, false},
        {ContentPage::Grafici, 1, "A", true, true, true},
        {ContentPage::Grafici, 3, "A", false, true, false},
        {ContentPage::PagineWeb, 1, "News", true, false, false},
        {ContentPage::Kds, 1, "KDS: Studi", true, false, false},
    };
    // Scenari and Tabelle allow Apri with nothing selected, and "[Predefinito]" can be opened but
    // not deleted or renamed. Three selected charts allow only Elimina, and web and Kds pages
    // allow only Apri.
    for (const Case& k : cases) {
        const ContentButtons b = ContentButtonRules(k.page, k.selected, k.text);
        EXPECT_EQ(b.apri, k.apri) << static_cast<int>(k.page) << " " << k.selected;
        EXPECT_EQ(b.elimina, k.elimina) << static_cast<int>(k.page) << " " << k.selected;
        EXPECT_EQ(b.rinomina, k.rinomina) << static_cast<int>(k.page) << " " << k.selected;
    }
}

// "default" is dropped in any case, and web pages whose names start with '_' are dropped; the rest
// keep their given order.
TEST(ContentRules, ListsLeaveOutDefaultAndPrivateParameters) {
    EXPECT_EQ(ListedScenarios({"Zeta", "DEFAULT", "alfa", "default"}),
              (std::vector<std::string>{"Zeta", "alfa"}));
    EXPECT_EQ(ListedWebPages({"_GrLevel", "News", "_WKDS", "Borsa"}),
              (std::vector<std::string>{"News", "Borsa"}));
    EXPECT_EQ(KdsPages().size(), 7u);
}

TEST(ContentRules, OneValidatorForScenarioAndTableNames) {
    const std::vector<std::string> scenarios = {"Mattina", "default"};
    const std::vector<std::string> tables = {"Titoli", "Indici"};
    struct Case {
        const char* name;
        const char* scenario_error; // "" when accepted
        const char* table_error;
    } cases[] = {
        {"Sera 2", "", ""},
        {"a-b_c", "", ""},
        {"mattina", "Esiste gi\xE0 uno scenario di nome \"mattina\".", ""},
        {"DEFAULT", "Esiste gi\xE0 uno scenario di nome \"DEFAULT\".", ""},
        {"INDICI", "", "Esiste gi\xE0 una tabella con questo nome."},
        {"", "Il nome immesso non \xE8 valido.", "Il nome immesso non \xE8 valido."},
        {"   ", "Il nome immesso non \xE8 valido.", "Il nome immesso non \xE8 valido."},
        {"..\\x", "Il nome immesso non \xE8 valido.", "Il nome immesso non \xE8 valido."},
        {"a|b", "Il nome immesso non \xE8 valido.", "Il nome immesso non \xE8 valido."},
        {"caffè", "Il nome immesso non \xE8 valido.", "Il nome immesso non \xE8 valido."},
    };
    // Scenario names clash without regard to case, "default" included even though it is never
    // listed. Table names also clash without case. Both reject blank text, '\', '.', '|' and
    // non-ASCII such as the UTF-8 "caffè". The expected messages are cp1252 bytes, \xE0 and \xE8
    // being the accented letters.
    for (const Case& k : cases) {
        const auto s = CheckNewScenarioName(scenarios, k.name);
        // "Titoli" is the table being renamed, so only the other tables count as clashes.
        const auto t = CheckNewTableName(tables, "Titoli", k.name);
        EXPECT_EQ(s.value_or(""), k.scenario_error) << k.name;
        EXPECT_EQ(t.value_or(""), k.table_error) << k.name;
    }
    // The table itself under another case is not a clash.
    EXPECT_FALSE(CheckNewTableName(tables, "Titoli", "TITOLI"));
}

// A fixture giving each test an empty folder of its own for chart files.
class ChartFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velq_content_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary writes and reads keep "\r\n" exact, which the byte-for-byte comparisons rely on.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(ChartFolder, ListsChdFilesByDescriptionAndDeletesNothing) {
    Write("ENI-1.chd", "[Main]\r\nDescrizioneGr=eni giornaliero\r\nPeriodoRaggr=32\r\n");
    Write("Mio.chd", "[Main]\r\nDescrizioneGr=Analisi\r\nPeriodoRaggr=77\r\n");
    Write("Vuoto.chd", "[Main]\r\nPeriodoRaggr=2\r\n");            // undescribed: by name
    Write("Vecchio.dat", "[Main]\r\nDescrizioneGr=Solo dat\r\n"); // no .chd: not offered
    Write("note.txt", "DescrizioneGr=x\r\n");
    // Only the three .chd files are listed, sorted by description without regard to case; Vuoto
    // has no description and is listed by its file stem.
    const auto charts = ListCharts(dir_);
    ASSERT_EQ(charts.size(), 3u);
    EXPECT_EQ(charts[0].description, "Analisi");
    // Mio's period 77 lies outside 0 to 50 and is left empty; ENI-1's 32 is kept, and ENI-1 is the
    // chart flagged as default.
    EXPECT_FALSE(charts[0].period); // out of 0..50
    EXPECT_FALSE(charts[0].is_default);
    EXPECT_EQ(charts[1].description, "eni giornaliero");
    EXPECT_EQ(charts[1].period, 32);
    EXPECT_TRUE(charts[1].is_default);
    EXPECT_EQ(charts[1].file_stem, "ENI-1");
    EXPECT_EQ(charts[2].description, "Vuoto");
    EXPECT_EQ(charts[2].period, 2);
    // Listing reads the files and removes none; a missing folder gives an empty list rather than
    // an error.
    for (const char* f : {"ENI-1.chd", "Mio.chd", "Vuoto.chd", "Vecchio.dat", "note.txt"})
        EXPECT_TRUE(fs::exists(dir_ / f)) << f;
    EXPECT_TRUE(ListCharts(dir_ / "manca").empty());
}

TEST_F(ChartFolder, DescriptionsAreUniqueWithoutCase) {
    // Each ChartEntry is built as description, period, default flag and file stem; a truthy result
    // holds the error text.
    const std::vector<ChartEntry> charts = {{"Analisi", 2, false, "A"}, {"Eni", 32, true, "ENI-1"}};
    // "analisi" clashes with chart A's description when another chart takes it, while A may keep
    // its own description in another case.
    EXPECT_EQ(CheckNewChartDescription(charts, "ENI-1", "analisi").value_or(""),
              "Esiste gi\xE0 un grafico di nome \"analisi\".");
    EXPECT_FALSE(CheckNewChartDescription(charts, "A", "ANALISI")); // its own, in another case
    // Unlike scenario and table names, descriptions may hold '|', '&' and accents, but not line
    // breaks and not empty text.
    EXPECT_FALSE(CheckNewChartDescription(charts, "A", "Qualsiasi | testo & più"));
    EXPECT_TRUE(CheckNewChartDescription(charts, "A", "due\r\nrighe"));
    EXPECT_TRUE(CheckNewChartDescription(charts, "A", ""));
}

TEST_F(ChartFolder, RenameRewritesOnlyTheDescription) {
    Write("ENI-1.chd", "; chart\r\n[Main]\r\nDescrizioneGr=vecchia\r\nPeriodoRaggr=32\r\n"
                       "[Studio1]\r\nCodice=ENI\r\n");
    Write("Vuoto.chd", "[Main]\r\nPeriodoRaggr=2\r\n");
    std::string error;
    // Only the DescrizioneGr value changes; the comment line, the other key, the other section and
    // the "\r\n" ends come back byte for byte.
    ASSERT_TRUE(RenameChart(dir_, "ENI-1", "Nuova è", &error)) << error;
    EXPECT_EQ(Read("ENI-1.chd"), "; chart\r\n[Main]\r\nDescrizioneGr=Nuova è\r\nPeriodoRaggr=32\r\n"
                                 "[Studio1]\r\nCodice=ENI\r\n");
    // A file without a description gets one, which ListCharts then shows.
    ASSERT_TRUE(RenameChart(dir_, "Vuoto", "Descritto", &error)) << error;
    EXPECT_EQ(ListCharts(dir_)[0].description, "Descritto");
    // Leftover temporaries would be listed next time.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++files;
    // Exactly the two chart files remain, with no temporary file beside them.
    EXPECT_EQ(files, 2);
    // A missing chart fails without a file being created for it, and a stem containing ".." is
    // refused.
    EXPECT_FALSE(RenameChart(dir_, "Manca", "x", &error));
    EXPECT_FALSE(fs::exists(dir_ / "Manca.chd")); // no stub made
    EXPECT_FALSE(RenameChart(dir_, "../ENI-1", "x", &error));
}

TEST_F(ChartFolder, DeleteRemovesBothFilesOfThatChartOnly) {
    Write("A.chd", "[Main]\r\nDescrizioneGr=A\r\n");
    Write("A.dat", "x");
    Write("B.chd", "[Main]\r\nDescrizioneGr=B\r\n");
    std::string error;
    // Deleting A removes A.chd and A.dat and leaves B alone; ".." is refused as a stem.
    EXPECT_TRUE(DeleteChart(dir_, "A", &error)) << error;
    EXPECT_FALSE(fs::exists(dir_ / "A.chd"));
    EXPECT_FALSE(fs::exists(dir_ / "A.dat"));
    EXPECT_TRUE(fs::exists(dir_ / "B.chd"));
    EXPECT_FALSE(DeleteChart(dir_, "..", &error));
}

} // namespace
} // namespace velq
