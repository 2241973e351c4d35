// Chart files: names and their escapes, the options with their defaults and date forms,
// the palette, the layout block (ours, foreign, damaged), atomic writing, listing an
// instrument's charts, and a chart's studies and drawings written and restored.
#include "base/atomic_file.h"
#include "base/ole_date.h"
#include "charts/files/chart_file.h"
#include "charts/files/chart_studies.h"
#include "charts/history/data_collection.h"
#include "plugin_fixture.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace velq {
namespace {

// Folder of the chart fixtures, set by the build; current.chd, legacy.dat and template.chd are
// only read from it, never written.
const std::filesystem::path kFixtures = VELQ_CHART_FIXTURES;

// Midnight of a calendar day as an OLE date; the encoder's result is dereferenced directly, so
// only dates that encode are passed.
double Day(int y, int m, int d) {
    return *EncodeOleDate(DateTimeParts{y, m, d});
}

// Each row is checked in both directions; the rows show the escape as a character's decimal code
// between percent signs, so '/' becomes %47%, '\\' %92% and '%' itself %37%.
TEST(ChartFileNames, EscapesRoundTrip) {
    struct Case {
        const char* code;
        const char* escaped;
    };
    const Case cases[] = {
        {"11_TAALN", "11_TAALN"},
        {"EUR/USD", "EUR%47%USD"},
        {"A\\B", "A%92%B"},
        {"50%", "50%37%"},
        {"%47%", "%37%47%37%"}, // an escape-looking code is not confused with an escape
        {"FX-EUR/USD", "FX-EUR%47%USD"},
    };
    // SCOPED_TRACE adds the code to any failure in this pass, so a failing row is named in the
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(EscapeChartCode(c.code), c.escaped);
        EXPECT_EQ(UnescapeChartCode(c.escaped), c.code);
    }
}

// Only digits after the last dash make a number: "FX-EUR-12" splits into "FX-EUR" and 12, "FX-EUR"
// stays whole, and "-2", with nothing before its dash, is kept as a code with no number.
TEST(ChartFileNames, NumberIsTakenFromTheRight) {
    struct Case {
        const char* stem;
        const char* code;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"11_TAALN", "11_TAALN", std::nullopt}, {"11_TAALN-3", "11_TAALN", 3},
        {"FX-EUR", "FX-EUR", std::nullopt},     {"FX-EUR-12", "FX-EUR", 12},
        {"A-1", "A", 1},                        {"-2", "-2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const ChartStem s = SplitChartStem(c.stem);
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(s.number, c.number);
    }
}

// Unique temporary folder, removed with everything in it when the object is destroyed.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the XXXXXX in place, which is why it gets the writable buffer of a
        // local string rather than a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "velq-chd-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports a failure instead of throwing, so the destructor never
        // throws.
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& Path() const { return root_; }
    // Binary mode keeps the CRLF line ends of the chart text exactly as given.
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }

private:
    std::filesystem::path root_;
};

// FX-EUR.chd must not count as a chart of FX, since EUR is no number, and FX-3.chd must not count
// for FX-EUR; FX.dat is the old-format file of FX.
TEST(ChartFileNames, ListingAndNextFreeNameKeepCodesWithDashesApart) {
    TempFolder dir;
    dir.Put("FX-EUR.chd", "[Main]\r\nDescrizioneGr=Principale\r\n[OpzGrafico]\r\nPeriodoRaggr=32\r\n");
    dir.Put("FX-EUR-2.chd", "[Main]\r\nDescrizioneGr=Seconda\r\n[OpzGrafico]\r\nPeriodoRaggr=77\r\n");
    dir.Put("FX.chd", "[Main]\r\nDescrizioneGr=Altro titolo\r\n");
    dir.Put("FX-3.chd", "[Main]\r\nDescrizioneGr=Altro 3\r\n");
    dir.Put("EUR%47%USD.chd", "[Main]\r\nDescrizioneGr=Cambio\r\n");
    dir.Put("FX.dat", "[Main]\r\nDescrizioneGr=Legacy\r\n");

    // Two entries for FX-EUR, the numbered file listed first.
    const auto fx_eur = ListInstrumentCharts(dir.Path(), "FX-EUR");
    ASSERT_EQ(fx_eur.size(), 2u);
    EXPECT_EQ(fx_eur[0].description, "Seconda");
    // 77 is read but not accepted as a period, so that entry has none, while 32 is kept.
    EXPECT_EQ(fx_eur[0].period, std::nullopt); // 77 is no period
    EXPECT_EQ(fx_eur[1].description, "Principale");
    EXPECT_EQ(fx_eur[1].period, 32);

    // FX.chd, FX-3.chd and the legacy FX.dat; the two FX-EUR files are left out.
    const auto fx = ListInstrumentCharts(dir.Path(), "FX");
    ASSERT_EQ(fx.size(), 3u);
    EXPECT_TRUE(std::any_of(fx.begin(), fx.end(), [](const SavedChart& c) { return c.legacy; }));

    // A code with a slash is found through its escaped file name EUR%47%USD.chd.
    const auto cambio = ListInstrumentCharts(dir.Path(), "EUR/USD");
    ASSERT_EQ(cambio.size(), 1u);
    EXPECT_EQ(cambio[0].description, "Cambio");

    // The lowest free number is chosen, not one past the highest: FX-EUR has its plain file and
    // -2, so -3; FX has its plain file and -3, so -2 is still free.
    EXPECT_EQ(NextFreeChartPath(dir.Path(), "FX-EUR").filename(), "FX-EUR-3.chd");
    EXPECT_EQ(NextFreeChartPath(dir.Path(), "FX").filename(), "FX-2.chd");
}

TEST(ChartFileOptions, ReadsTheFixtureWithItsDateAndNumberForms) {
    IniFile ini;
    LayoutBlock block;
    ASSERT_TRUE(ReadChartFile(kFixtures / "current.chd", ini, block, nullptr));
    const double today = Day(2026, 12, 13);
    // Today is 13 December 2026 and the defaults' current time is midday of it.
    const ChartOptions o = ReadChartOptions(ini, ChartSource::kCurrent, "11_TAALN",
                                            ChartDefaults{today + 0.5, 365, 1});
    EXPECT_EQ(o.chart_type, 1);
    EXPECT_TRUE(o.time_proportional);
    EXPECT_EQ(o.period, 32);
    EXPECT_DOUBLE_EQ(o.user_period_length, 7.5); // a comma from another locale
    EXPECT_EQ(o.daily_n, 30);
    EXPECT_EQ(o.daily_start, Day(2026, 1, 1));
    // Expected as the whole day, without the half day carried by the defaults' time.
    EXPECT_EQ(o.daily_end, today);
    EXPECT_EQ(o.intra_n, 3); // written as a real
    EXPECT_EQ(o.intra_end, Day(2026, 12, 1)); // yymmdd
    // The three intraday days count both ends: an end of 2026-12-01 gives a start of 2026-11-29.
    EXPECT_EQ(o.intra_start, o.intra_end - 2);
    EXPECT_EQ(o.data_list_series, "SEC1_Candle_1");
    EXPECT_EQ(o.data_list_width, 140);
    EXPECT_TRUE(o.data_list_visible);
    EXPECT_EQ(o.studies, (std::vector<std::string>{"SEC1", "VOL1", "RSI1"}));
    // The third expected colour, 16711680, equals 0xFF0000.
    EXPECT_EQ(ReadPalette(ini), (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 16711680}));
    // Someone else's layout: kept as it was, not interpreted.
    EXPECT_TRUE(block.values.empty());
    EXPECT_EQ(block.foreign_lines, (std::vector<std::string>{"Line1=4F54484552"}));
}

// An empty file with defaults {today, 365, 3} gives period 2 and 365 daily days ending today, so
// the start is today - 364 because both ends count.
TEST(ChartFileOptions, DefaultsLegacyPeriodsAndForcedDailyCodes) {
    const double today = Day(2026, 12, 13);
    const ChartDefaults defaults{today, 365, 3};
    const ChartOptions empty = ReadChartOptions(IniFile{}, ChartSource::kCurrent, "X", defaults);
    EXPECT_EQ(empty.period, 2);
    EXPECT_EQ(empty.daily_n, 365);
    EXPECT_EQ(empty.daily_end, today);
    EXPECT_EQ(empty.daily_start, today - 364);
    EXPECT_TRUE(empty.intra_last_n);
    EXPECT_EQ(empty.data_list_width, 100);
    EXPECT_EQ(empty.studies, (std::vector<std::string>{"SEC1", "VOL1"}));

    IniFile legacy;
    ASSERT_TRUE(IniFile::Load(kFixtures / "legacy.dat", legacy, nullptr));
    // The legacy source and the code FC123 both yield period 32, the second with no values in the
    // file at all.
    EXPECT_EQ(ReadChartOptions(legacy, ChartSource::kLegacy, "X", defaults).period, 32);
    EXPECT_EQ(ReadChartOptions(IniFile{}, ChartSource::kCurrent, "FC123", defaults).period, 32);

    // A date written with dashes and a period that is no number are both ignored in favour of the
    // defaults.
    IniFile bad = IniFile::Parse("[OpzGrafico]\r\nDataFine=2026-12-01\r\nPeriodoRaggr=x\r\n");
    const ChartOptions o = ReadChartOptions(bad, ChartSource::kCurrent, "X", defaults);
    EXPECT_EQ(o.daily_end, today); // a date in no known form keeps the default
    EXPECT_EQ(o.period, 2);
}

TEST(ChartFileOptions, TodayIsWrittenAsOggiAndFollowsTheCalendar) {
    const double monday = Day(2026, 12, 14);
    ChartOptions o;
    o.daily_end = monday;
    o.daily_start = monday - 10;
    o.intra_end = monday - 3;
    IniFile ini;
    // Written with the current time at Monday 14 December 2026 plus 0.4 day.
    WriteChartOptions(ini, o, false, monday + 0.4);
    // The end equals the day of the current time, so it is stored as OGGI; the other dates are
    // stored as yyyymmdd: monday - 3 gives 20261211 and monday - 10 gives 20261204.
    EXPECT_EQ(ini.ReadString("OpzGrafico", "DataFine"), "OGGI");
    EXPECT_EQ(ini.ReadString("OpzGrafico", "IntraDataFine"), "20261211");
    EXPECT_EQ(ini.ReadString("OpzGrafico", "DataInizio"), "20261204");
    // Opened the next day the range ends on the new day.
    const ChartOptions next = ReadChartOptions(ini, ChartSource::kCurrent, "X",
                                               ChartDefaults{monday + 1.2, 365, 1});
    // Read again with the current time at monday + 1.2, OGGI becomes that day without its
    // fraction, so the range now ends on Tuesday.
    EXPECT_EQ(next.daily_end, monday + 1);

    IniFile tmpl;
    // As a template (true) the day count and the start date are left out, but the end is kept.
    WriteChartOptions(tmpl, o, true, monday);
    EXPECT_FALSE(tmpl.ValueExists("OpzGrafico", "DailyUltimiNGiorni"));
    EXPECT_FALSE(tmpl.ValueExists("OpzGrafico", "DataInizio"));
    EXPECT_TRUE(tmpl.ValueExists("OpzGrafico", "DataFine"));
}

TEST(ChartFileLayout, OursRoundTripsOthersAreKeptDamagedIsRefused) {
    LayoutBlock ours;
    ours.values = {{"pane.SEC1", "75"}, {"pen.SEC1_Line_1", "#FF0000"}};
    // 42 entries in all (pane.SEC1, the SEC1 pen and 40 more), so the hex text spills into a
    // Line2.
    for (int i = 0; i < 40; ++i) // long enough to need several lines
        ours.values.emplace_back("pen.X" + std::to_string(i), "#00FF00");
    // The layout block follows the ordinary sections; SplitChartText separates the text back into
    // INI text and layout values.
    const std::string text = "[Main]\r\nDescrizioneGr=x\r\n" + FormatLayoutBlock(ours);
    EXPECT_NE(text.find("Line2="), std::string::npos);
    std::string ini_text;
    LayoutBlock back;
    SplitChartText(text, ini_text, back);
    EXPECT_EQ(back.values, ours.values);
    EXPECT_EQ(IniFile::Parse(ini_text).ReadString("Main", "DescrizioneGr"), "x");

    // Lower-case hex reads the same.
    std::string lower = text;
    // Lowers each character from the first '=' after each "Line" up to the next CR, that is, the
    // hex values of the layout lines.
    for (std::size_t at = lower.find("Line"); at != std::string::npos; at = lower.find("Line", at + 1))
        for (std::size_t i = lower.find('=', at) + 1; i < lower.size() && lower[i] != '\r'; ++i)
            lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    SplitChartText(lower, ini_text, back);
    EXPECT_EQ(back.values, ours.values);

    // Not hexadecimal: nothing of it is used, the lines are written back as they were.
    SplitChartText("[StreamGr]\r\nLine1=ZZ\r\n", ini_text, back);
    EXPECT_TRUE(back.values.empty());
    EXPECT_EQ(back.foreign_lines, (std::vector<std::string>{"Line1=ZZ"}));
    // The foreign block is reproduced with the same header, the same line and the blank lines of
    // the format, not dropped.
    EXPECT_EQ(FormatLayoutBlock(back), "\r\n[StreamGr]\r\n\r\nLine1=ZZ\r\n");
}

TEST(ChartFileWrite, OneAtomicReplacementAndAFailureKeepsTheOld) {
    TempFolder dir;
    const auto path = dir.Path() / "X.chd";
    IniFile ini;
    ini.WriteString("Main", "DescrizioneGr", "uno");
    LayoutBlock block;
    block.values = {{"pane.SEC1", "70"}};
    // The first write creates X.chd, and reading it back gives the same description and layout
    // values.
    ASSERT_TRUE(WriteChartFile(path, ini, block, nullptr));
    IniFile back;
    LayoutBlock back_block;
    ASSERT_TRUE(ReadChartFile(path, back, back_block, nullptr));
    EXPECT_EQ(back.ReadString("Main", "DescrizioneGr"), "uno");
    EXPECT_EQ(back_block.values, block.values);

    // A target that cannot be replaced (a folder holding a file): the write fails and
    // what was there is untouched.
    const auto blocked = dir.Path() / "Y.chd";
    // A folder named Y.chd with a file inside, so nothing can be put in its place.
    std::filesystem::create_directory(blocked);
    dir.Put("Y.chd/keep", "still here");
    std::string error;
    // The failure shows in the return value and in a non-empty message.
    EXPECT_FALSE(WriteChartFile(blocked, ini, block, &error));
    EXPECT_FALSE(error.empty());
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(blocked / "keep", kept, nullptr));
    EXPECT_EQ(kept, "still here");
}

// A chart's studies through a file, on the real plug-ins.
class ChartStudiesTest : public ::testing::Test {
protected:
    // Both plug-in libraries go into a program folder under GrafDLL and GrafDLLInt, and the type
    // manager is built from that folder once per test.
    ChartStudiesTest() {
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        folder_.Add(VELQ_DRAWTOOLS_SO, "GrafDLLInt", "libDrawTools.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), 999);
    }
    std::unique_ptr<TStudioManager> NewManager() {
        // Each manager starts with the same two-colour palette, so the writing manager and the
        // restoring one use equal colours.
        auto m = std::make_unique<TStudioManager>(*types_, false);
        m->Palette = {0x0000FF, 0x00FF00};
        return m;
    }
    static int Count(const TStudioManager& m, std::string_view code) {
        int n = 0;
        for (std::size_t i = 0; i < m.StudyCount(); ++i)
            n += m.StudyAt(i)->Host->type->Code() == code;
        return n;
    }
    test::ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;
};

TEST_F(ChartStudiesTest, StudiesDrawingsAndReferenceLinesSurviveARoundTrip) {
    auto m = NewManager();
    TStudio* sec = m->AddStudy("SEC");
    sec->Code = "11_TAALN";
    sec->Description = "TAAL NORD";
    m->Activate(*sec);
    TStudio* rsi = m->AddStudy("RSI");
    ASSERT_TRUE(m->Host().SetParam(*rsi->Host, "Periodo", "9"));
    ASSERT_TRUE(m->LinkInput(*rsi, "BaseDati", "SEC1_Line_1", 1));
    m->Activate(*rsi);
    // Activating the RSI has added two HLN studies, its reference lines, which are later found
    // placed on RSI1.
    ASSERT_EQ(Count(*m, "HLN"), 2);
    TStudio* trd = m->AddStudy("TRD");
    m->Activate(*trd);
    trd->Host->placement = "SEC1";
    // The first std::pair fixes the element type as a pair of C strings, and the other braced rows
    // convert to it.
    for (auto [k, v] : {std::pair{"DataStart", "45301"}, {"ValueStart", "10.5"},
                        {"DataEnd", "45310"}, {"ValueEnd", "20"}, {"Descr", "supporto"}})
        ASSERT_TRUE(m->Host().SetParam(*trd->Host, k, v));

    IniFile ini;
    ChartOptions o;
    // WriteStudies fills the INI with each study's section and returns the names; WriteStudyLayout
    // puts placements and pens into the layout block.
    o.studies = WriteStudies(ini, *m, false);
    LayoutBlock layout;
    WriteStudyLayout(layout, *m);
    // The order is the order of creation: HLN1 and HLN2 sit between RSI1 and TRD1 because they
    // were made when the RSI was activated.
    EXPECT_EQ(o.studies, (std::vector<std::string>{"SEC1", "RSI1", "HLN1", "HLN2", "TRD1"}));
    EXPECT_EQ(ini.ReadString("RSI1", "BaseDati"), "SEC1_Line_1");

    auto back = NewManager();
    // Restored into a fresh manager for the same code and description, as a chart's own current
    // file.
    RestoreStudies(*back, ini, o.studies, layout,
                   StudyRestore{ChartSource::kCurrent, "11_TAALN", "TAAL NORD", 2});
    ASSERT_EQ(back->StudyCount(), 5u);
    EXPECT_EQ(Count(*back, "HLN"), 2);
    TStudio* rsi2 = back->FindStudy("RSI1");
    ASSERT_NE(rsi2, nullptr);
    EXPECT_STREQ(rsi2->Host->FindParam("Periodo")->Value, "9");
    EXPECT_TRUE(back->DependsOn(*rsi2, *back->FindStudy("SEC1")));
    TStudio* trd2 = back->FindStudy("TRD1");
    ASSERT_NE(trd2, nullptr);
    EXPECT_EQ(trd2->Placement(), "SEC1");
    EXPECT_STREQ(trd2->Host->FindParam("ValueStart")->Value, "10.5");
    EXPECT_STREQ(trd2->Host->FindParam("Descr")->Value, "supporto");
    // The reference lines come back on the RSI's pane.
    EXPECT_EQ(back->FindStudy("HLN1")->Placement(), "RSI1");
    EXPECT_EQ(back->FindStudy("SEC1")->Code, "11_TAALN");

    // A new period computes the RSI from scratch: its lines are replaced, not doubled.
    ASSERT_TRUE(back->Host().SetParam(*rsi2->Host, "Periodo", "14"));
    // Activation after a parameter change recomputes the RSI.
    back->Activate(*rsi2);
    EXPECT_EQ(Count(*back, "HLN"), 2);
}

// A template saved for another instrument takes the code 22_OTHER given here instead of its own.
TEST_F(ChartStudiesTest, TemplateForAnotherInstrument) {
    IniFile ini;
    ASSERT_TRUE(IniFile::Load(kFixtures / "template.chd", ini, nullptr));
    auto m = NewManager();
    const ChartOptions o =
        ReadChartOptions(ini, ChartSource::kTemplate, "22_OTHER", ChartDefaults{45000, 365, 1});
    RestoreStudies(*m, ini, o.studies, LayoutBlock{},
                   StudyRestore{ChartSource::kTemplate, "22_OTHER", "ALTRA", 2});
    ASSERT_NE(m->FindStudy("SEC1"), nullptr);
    EXPECT_EQ(m->FindStudy("SEC1")->Code, "22_OTHER");
    TStudio* mac = m->FindStudy("MAC1");
    ASSERT_NE(mac, nullptr);
    // "TIT1" of the template is the security's price line here.
    EXPECT_TRUE(m->DependsOn(*mac, *m->FindStudy("SEC1")));
    // The volume study of a template keeps no placement.
    EXPECT_EQ(m->FindStudy("VOL1")->Placement(), "");
}

} // namespace
} // namespace velq
