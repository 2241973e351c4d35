/*
 * Checks the two upgrade steps for legacy tables. ConvertTblText and ConvertiTbl turn a .tbl file
 * into VlQ1 text, and UpgradeVlq1Text and UpgradeTableFolder turn VlQ1 text into the VlQ2 XML that
 * ParseTableXml and LoadTableFile read. Fixture files supply the legacy inputs. Results are
 * checked both as parsed documents and as files left in a temporary folder, including the .bak and
 * .bad copies kept when a step runs or fails.
 */
#include "tables/table_conversion.h"
#include "tables/table_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Returns the document even when parsing fails, so later expectations still run; on failure the
// error and the whole text are printed.
TableDocument ParseOrFail(const std::string& text) {
    TableDocument doc;
    std::string error;
    EXPECT_TRUE(ParseTableXml(text, doc, &error)) << error << "\n" << text;
    return doc;
}

// Descriptions holding markup characters and single cp1252 bytes come back unchanged after the
// upgrade and the parse. The VlQ1 rows section name no longer appears in the output.
TEST(Vlq1Upgrade, RowsWithMarkupAndCp1252BytesBecomeInstruments) {
    const UpgradeResult r = UpgradeVlq1Text(ReadFile(FixturePath("rows_vlq1.tbx")), "rows");
    ASSERT_EQ(r.status, UpgradeStatus::Upgraded) << r.error;
    const TableDocument doc = ParseOrFail(r.text);
    EXPECT_EQ(doc.instruments, (std::vector<InstrumentEntry>{{"1_ENI", "ENI SPA"},
                                                             {"1_F", "FIAT & C. <ORD>"},
                                                             {"2_CAF\xe8", "CAFF\xc8 \x80 SPA"}}));
    EXPECT_EQ(doc.sort_column, 4);
    EXPECT_EQ(doc.sort_direction, -1);
    EXPECT_EQ(doc.columns, (std::vector<ColumnLayout>{{0, 90}, {3, 60}}));
    EXPECT_EQ(doc.appearance.font.name, "Arial");
    EXPECT_TRUE(doc.appearance.font.bold);
    EXPECT_EQ(doc.appearance.highlight_mode, 2);
    EXPECT_FALSE(doc.appearance.show_grid);
    EXPECT_EQ(doc.top_index, 1);
    EXPECT_EQ(r.text.find("<cods"), std::string::npos);
}

// A basket table keeps its subset names, including one with markup characters, and drops listed
// rows because the baskets supply them. The one basket line missing its closing mark becomes a
// warning, not an error.
TEST(Vlq1Upgrade, BasketsSurviveMarkupAndDropRowsAndBadLines) {
    const UpgradeResult r = UpgradeVlq1Text(ReadFile(FixturePath("baskets_vlq1.tbx")), "b");
    ASSERT_EQ(r.status, UpgradeStatus::Upgraded) << r.error;
    const TableDocument doc = ParseOrFail(r.text);
    EXPECT_EQ(doc.subsets, (std::vector<std::string>{"=MKT<5&X", "MIB30"}));
    EXPECT_TRUE(doc.instruments.empty()) << "rows of a basket table come from the baskets";
    EXPECT_EQ(r.warnings.size(), 1u) << "the basket line without its closing mark";
}

// An unclosed or empty section makes the text Invalid, with an error that begins by naming the
// table. Text already in VlQ2 form reports NotVlq1.
TEST(Vlq1Upgrade, InvalidAndForeignTexts) {
    struct Case {
        const char* text;
        UpgradeStatus status;
    };
    const Case cases[] = {
        {"<VlQ1><cods>\n1_A=A\n</VlQ1>", UpgradeStatus::Invalid},
        {"<VlQ1><subsets>\n", UpgradeStatus::Invalid},
        {"<VlQ1><sort></VlQ1>", UpgradeStatus::Invalid},
        {"<?xml version=\"1.0\"?><VlQ2><subsets></subsets></VlQ2>", UpgradeStatus::NotVlq1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const UpgradeResult r = UpgradeVlq1Text(c.text, "T");
        EXPECT_EQ(r.status, c.status);
        if (c.status == UpgradeStatus::Invalid)
            EXPECT_EQ(r.error.rfind("La tabella \"T\" non ha un formato valido.", 0), 0u);
    }
}

// A .tbl in the folder is converted and then upgraded in the same pass, so each count is 1 and the
// .tbl is gone. The resulting .tbx must load with the legacy sort, basket, column layout, font,
// highlight, histogram and top index.
TEST(TblConversion, FullLegacyFileGoesThroughBothSteps) {
    TempFolder dir;
    fs::copy_file(FixturePath("legacy.tbl"), dir.path() / "Legacy.tbl");
    const FolderUpgradeReport report = UpgradeTableFolder(dir.path());
    EXPECT_TRUE(report.errors.empty()) << report.errors.front();
    EXPECT_EQ(report.converted, 1);
    EXPECT_EQ(report.upgraded, 1);
    EXPECT_FALSE(fs::exists(dir.path() / "Legacy.tbl"));

    const TableLoadResult loaded = LoadTableFile(dir.path() / "Legacy.tbx");
    ASSERT_EQ(loaded.status, TableLoadStatus::Loaded) << loaded.error;
    const TableDocument& doc = loaded.doc;
    EXPECT_EQ(doc.sort_column, 3);
    EXPECT_EQ(doc.sort_direction, 1);
    EXPECT_EQ(doc.subsets, (std::vector<std::string>{"MIB30"}));
    EXPECT_TRUE(doc.instruments.empty());
    EXPECT_EQ(doc.columns, (std::vector<ColumnLayout>{{0, 80}, {5, 45}}));
    EXPECT_EQ(doc.appearance.font, (TableFont{"Verdana", 10, 255, true, false, true, false}));
    EXPECT_EQ(doc.appearance.highlight_mode, 2);
    EXPECT_EQ(doc.appearance.histogram_max, 7);
    EXPECT_EQ(doc.top_index, 4);
}

// Input that ends before every stage is read still yields text whose open sections are closed,
// with complete set to false.
TEST(TblConversion, StagesRunningShortStillCloseTheirBlock) {
    const TblConversion c = ConvertTblText(ReadFile(FixturePath("short.tbl")), "short");
    EXPECT_FALSE(c.complete);
    EXPECT_NE(c.text.find("<cods>\n1_ENI=ENI SPA\n</cods>"), std::string::npos) << c.text;
    EXPECT_NE(c.text.find("</VlQ1>"), std::string::npos);
}

// Whether the header is wrong or the content runs short, ConvertiTbl writes no .tbx and keeps the
// input's bytes under the .tbl.bad name.
TEST(TblConversion, FailureKeepsTheOriginalAndWritesNoTable) {
    for (const char* fixture : {"bad_magic.tbl", "short.tbl"}) {
        SCOPED_TRACE(fixture);
        TempFolder dir;
        fs::copy_file(FixturePath(fixture), dir.path() / "T.tbl");
        const FileConversion c = ConvertiTbl(dir.path() / "T.tbl");
        EXPECT_FALSE(c.ok);
        EXPECT_FALSE(fs::exists(dir.path() / "T.tbx"));
        EXPECT_EQ(ReadFile(dir.path() / "T.tbl.bad"), ReadFile(FixturePath(fixture)));
    }
}

// An existing .tbx stops the conversion, and both files stay as they were.
TEST(TblConversion, NeverReplacesAnExistingTable) {
    TempFolder dir;
    fs::copy_file(FixturePath("legacy.tbl"), dir.path() / "T.tbl");
    WriteFile(dir.path() / "T.tbx", "<VlQ2/>");
    EXPECT_FALSE(ConvertiTbl(dir.path() / "T.tbl").ok);
    EXPECT_EQ(ReadFile(dir.path() / "T.tbx"), "<VlQ2/>");
    EXPECT_TRUE(fs::exists(dir.path() / "T.tbl"));
}

// In one folder pass, a good VlQ1 file is replaced with its old bytes kept as .bak, and a broken
// one is reported and left byte for byte. A second pass finds nothing more to upgrade.
TEST(Vlq1Upgrade, FileIsReplacedAtomicallyAndBadFilesAreLeftAlone) {
    TempFolder dir;
    fs::copy_file(FixturePath("rows_vlq1.tbx"), dir.path() / "Rows.tbx");
    const std::string bad = "<VlQ1><cods>\n1_A=A\n";
    WriteFile(dir.path() / "Bad.tbx", bad);
    const FolderUpgradeReport report = UpgradeTableFolder(dir.path());
    EXPECT_EQ(report.upgraded, 1);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(ReadFile(dir.path() / "Bad.tbx"), bad);
    EXPECT_EQ(LoadTableFile(dir.path() / "Rows.tbx").status, TableLoadStatus::Loaded);
    EXPECT_EQ(ReadFile(dir.path() / "Rows.tbx.bak"), ReadFile(FixturePath("rows_vlq1.tbx")));
    // A second pass has nothing left to do.
    EXPECT_EQ(UpgradeTableFolder(dir.path()).upgraded, 0);
}

} // namespace
} // namespace velq
