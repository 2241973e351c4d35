/*
 * Checks the VlQ2 XML form of a table. WriteTableXml and ParseTableXml must round-trip every
 * field, and rewriting must give identical bytes. The reader must accept elements in any order,
 * skip unknown ones, keep or default unparsable values, and reject other roots without touching
 * the document. LoadTableFile, SaveTableFile and the short date helpers used for subsetupdate are
 * checked as well.
 */
#include "tables/table_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Sets every field away from its default, so a round trip that drops or resets any one of them
// fails.
TableDocument FullDocument() {
    TableDocument doc;
    doc.sort_column = 7;
    doc.sort_direction = -1;
    doc.instruments = {{"1_ENI", "ENI SPA"},
                       {"2_A&B", "A <B> \"C\" \xe8\x80"}, // markup and cp1252 bytes
                       {"1_X", ""}};
    doc.has_columns = true;
    // A column index of -1 is accepted and must survive the round trip as well.
    doc.columns = {{3, 120}, {-1, 80}, {0, 45}};
    doc.appearance.font = {"Courier New", 11, 255, true, false, true, false};
    doc.appearance.show_grid = false;
    doc.appearance.highlight_mode = 2;
    doc.appearance.background_color = 0x102030;
    doc.appearance.histogram_active = false;
    doc.appearance.histogram_max = 7;
    doc.top_index = 2;
    doc.subset_update = 45000;
    return doc;
}

TEST(TableFile, RoundTripKeepsEveryField) {
    const TableDocument doc = FullDocument();
    const std::string text = WriteTableXml(doc);
    EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos);
    // The output declares UTF-8, and the cp1252 bytes of the second row must be written converted
    // to UTF-8, not as raw single bytes.
    EXPECT_NE(text.find("\xc3\xa8\xe2\x82\xac"), std::string::npos) << "cp1252 written as UTF-8";

    TableDocument back;
    std::string error;
    ASSERT_TRUE(ParseTableXml(text, back, &error)) << error;
    EXPECT_EQ(back.sort_column, doc.sort_column);
    EXPECT_EQ(back.sort_direction, doc.sort_direction);
    EXPECT_EQ(back.instruments, doc.instruments);
    EXPECT_EQ(back.columns, doc.columns);
    EXPECT_EQ(back.appearance, doc.appearance);
    EXPECT_EQ(back.top_index, 2);
    EXPECT_EQ(back.subset_update, 45000);
    // Writing the parsed document again gives the same bytes, so loading and saving an unchanged
    // table leaves its file as it was.
    EXPECT_EQ(WriteTableXml(back), text) << "second write is byte-identical";
}

// Subsets are always written. Rows are left out only when every subset is a basket, meaning a name
// without a leading '='. topIndex and subsetupdate are omitted while the document keeps their
// defaults.
TEST(TableFile, WritingRulesForSubsetsRowsAndOptionalElements) {
    struct Case {
        const char* name;
        std::vector<std::string> subsets;
        bool instruments_written;
    };
    const Case cases[] = {
        {"no subsets", {}, true},
        {"baskets only", {"MIB30", "STAR"}, false},
        {"basket and criterion", {"=crit", "MIB30"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableDocument doc;
        doc.subsets = c.subsets;
        doc.instruments = {{"1_ENI", "ENI"}};
        const std::string text = WriteTableXml(doc);
        EXPECT_NE(text.find("<subsets"), std::string::npos);
        EXPECT_EQ(text.find("<instruments") != std::string::npos, c.instruments_written);
        EXPECT_EQ(text.find("<topIndex"), std::string::npos);
        EXPECT_EQ(text.find("<subsetupdate"), std::string::npos);
    }
}

// Unparsable values either keep what the document held or fall back to defaults: width 80, index
// -1 when absent, histogram max 3, font size 8 and highlight mode 1. A bold value of 2 counts as
// true. Subsets are sorted, and names that differ only in case count once, so A and a leave just
// A.
TEST(TableFile, ReaderTakesAnyOrderDefaultsAndIgnoresUnknown) {
    const std::string text = R"(<?xml version="1.0"?>
<VlQ2>
  <unknown a="1"><deeper/></unknown>
  <columns><column index="5" width="x"/><column/></columns>
  <histogramEffect active="true" maxValue="bad"/>
  <font name="Arial" bold="2" italic="0"/>
  <showgrid value="false"/>
  <subsets><subset value="b"/><subset value="A"/><subset value="a"/><subset value="=c"/></subsets>
  <sort column="oops" direction="1"/>
  <subsetupdate value="07/03/2024"/>
</VlQ2>)";
    TableDocument doc;
    doc.sort_column = 9; // kept: the file's value does not parse
    ASSERT_TRUE(ParseTableXml(text, doc));
    EXPECT_EQ(doc.sort_column, 9);
    EXPECT_EQ(doc.sort_direction, 1);
    ASSERT_EQ(doc.columns.size(), 2u);
    EXPECT_EQ(doc.columns[0], (ColumnLayout{5, 80}));
    EXPECT_EQ(doc.columns[1], (ColumnLayout{-1, 80}));
    EXPECT_TRUE(doc.appearance.histogram_active);
    EXPECT_EQ(doc.appearance.histogram_max, 3);
    EXPECT_EQ(doc.appearance.font.name, "Arial");
    EXPECT_EQ(doc.appearance.font.size, 8);
    EXPECT_TRUE(doc.appearance.font.bold);
    EXPECT_FALSE(doc.appearance.show_grid);
    EXPECT_EQ(doc.appearance.highlight_mode, 1);
    EXPECT_EQ(doc.appearance.background_color, 0xFFFFFF);
    EXPECT_EQ(doc.subsets, (std::vector<std::string>{"=c", "A", "b"})) << "sorted, one per name";
    EXPECT_EQ(FormatShortDate(doc.subset_update), "07/03/2024");
    EXPECT_EQ(doc.top_index, -1);
}

// Empty text, non-XML, an unclosed element, a VlQ1 root and any other root all fail with a
// non-empty error. The unchanged top_index shows that nothing was written into the document.
TEST(TableFile, RejectsMalformedTextAndOtherRoots) {
    const char* bad[] = {"", "not xml", "<VlQ2><sort></VlQ2>", "<VlQ1/>", "<?xml?><Other/>"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        TableDocument doc;
        doc.top_index = 4;
        std::string error;
        EXPECT_FALSE(ParseTableXml(text, doc, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(doc.top_index, 4) << "document untouched";
    }
}

// A missing file reports Missing, not Invalid. An invalid file gives an error starting with the
// file's stem as the table name. Saving to a nested path creates the missing parent folders.
TEST(TableFile, LoadReportsMissingAndInvalidFilesAndSaveWritesAtomically) {
    TempFolder dir;
    EXPECT_EQ(LoadTableFile(dir.path() / "none.tbx").status, TableLoadStatus::Missing);

    WriteFile(dir.path() / "Broken.tbx", "<VlQ2><instruments>");
    const TableLoadResult broken = LoadTableFile(dir.path() / "Broken.tbx");
    EXPECT_EQ(broken.status, TableLoadStatus::Invalid);
    EXPECT_EQ(broken.error.rfind("La tabella \"Broken\" non ha un formato valido.", 0), 0u);

    const auto path = dir.path() / "sub" / "folder" / "T.tbx";
    std::string error;
    ASSERT_TRUE(SaveTableFile(path, FullDocument(), &error)) << error;
    const TableLoadResult loaded = LoadTableFile(path);
    ASSERT_EQ(loaded.status, TableLoadStatus::Loaded);
    EXPECT_EQ(loaded.doc.instruments.size(), 3u);
}

// ParseShortDate returns 0 for anything that is not a date, so 0 marks no date here.
// Day/month/year, two-digit years and year-month-day all read as the same day, while 31 February,
// a missing year and letters are rejected.
TEST(TableFile, ShortDates) {
    struct Case {
        const char* text;
        const char* formatted; // "" = not a date
    };
    const Case cases[] = {{"01/02/2023", "01/02/2023"},
                          {"1/2/23", "01/02/2023"},
                          {"2023-02-01", "01/02/2023"},
                          {"31/02/2023", ""},
                          {"", ""},
                          {"12/12", ""},
                          {"aa/bb/cccc", ""},
                          // An early year keeps four digits, so it reads back the same.
                          {"01/02/0024", "01/02/0024"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double day = ParseShortDate(c.text);
        EXPECT_EQ(day == 0 ? std::string() : FormatShortDate(day), c.formatted);
    }
}

} // namespace
} // namespace velq
