/*
 * Tests the table template workflow. ReplaceAppearanceXml swaps only the appearance inside
 * existing table text. ImpostaModelloTabella saves, restores or applies a template through a
 * TableStore, and CreateFromTemplate builds a new table from it. Each store test runs in a fresh
 * TempFolder, so no table or template file exists at the start. Results are read back both as raw
 * text and through ParseTableXml or LoadTableFile, which catches changed content as well as
 * changed element order.
 */
#include "tables/table_file.h"
#include "tables/table_store.h"
#include "tables/table_template.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Built anew on each call, so tests compare against Look() instead of keeping a copy. Its fields
// are set explicitly so an XML round trip has to carry each one.
TableAppearance Look() {
    TableAppearance look;
    // These values bind to the font's members in declaration order, so reordering those members
    // would silently change this font.
    look.font = {"Verdana", 10, 0x0000FF, false, true, true, false};
    look.show_grid = true;
    look.highlight_mode = 1;
    look.background_color = 0x102030;
    look.histogram_active = false;
    look.histogram_max = 12;
    return look;
}

// The fixture is parsed before and after the rewrite. Unchanged fields are compared with the first
// parse, not with literals, so only the few literal checks below depend on the fixture's exact
// content.
TEST(TemplateRewrite, ReplacesOnlyTheAppearanceAndKeepsEverythingElse) {
    const std::string before = ReadFile(FixturePath("template_target.tbx"));
    TableDocument old_doc;
    ASSERT_TRUE(ParseTableXml(before, old_doc));

    const auto after = ReplaceAppearanceXml(before, Look());
    ASSERT_TRUE(after);
    TableDocument doc;
    ASSERT_TRUE(ParseTableXml(*after, doc));
    // The message says the fixture carries a second highlight element. If only the first were
    // replaced, the second could win at parse time and this comparison would fail.
    EXPECT_EQ(doc.appearance, Look()) << "the second <highlight> must not override the new one";
    // Everything that is not appearance is exactly as it was.
    EXPECT_EQ(doc.sort_column, old_doc.sort_column);
    EXPECT_EQ(doc.sort_direction, old_doc.sort_direction);
    EXPECT_EQ(doc.subsets, (std::vector<std::string>{"=MTA|AZ"}));
    EXPECT_EQ(doc.instruments, old_doc.instruments);
    // Also checked as a literal, since an ampersand in the description must survive the rewrite
    // escaped and come back unescaped from the parser.
    EXPECT_EQ(doc.instruments[0].description, "Alta Industrie & C.");
    EXPECT_EQ(doc.columns, old_doc.columns);
    EXPECT_EQ(doc.top_index, 1);
    EXPECT_EQ(doc.subset_update, old_doc.subset_update);
    // An element the parser does not know must pass through unchanged, attribute and text
    // included. Only a search of the raw string can see this, because ParseTableXml ignores the
    // element.
    EXPECT_NE(after->find("<futureElement keep=\"yes\">text kept as it is</futureElement>"),
              std::string::npos);
    // Replaced where they stood: the font still comes before the unknown element.
    EXPECT_LT(after->find("<font"), after->find("<futureElement"));
    // With the previous check this fixes the order as font, then the unknown element, then
    // background colour. Appearance elements are therefore edited where they stand rather than
    // removed and appended.
    EXPECT_LT(after->find("<futureElement"), after->find("<backgroundColor"));
}

// A table with no appearance elements gets all of them inserted, and its columns element must
// survive.
TEST(TemplateRewrite, AddsMissingElementsAndRefusesWhatIsNotATable) {
    const auto added = ReplaceAppearanceXml("<VlQ2><columns/></VlQ2>", Look());
    ASSERT_TRUE(added);
    TableDocument doc;
    ASSERT_TRUE(ParseTableXml(*added, doc));
    EXPECT_EQ(doc.appearance, Look());
    EXPECT_TRUE(doc.has_columns);

    // Refused inputs are a different root element, truncated XML and empty text. Each must give an
    // empty result and a non-empty error string.
    for (const char* text : {"<VlQ1><font name=\"x\"/></VlQ1>", "<VlQ2><font", ""}) {
        std::string error;
        EXPECT_FALSE(ReplaceAppearanceXml(text, Look(), &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

// Places a tables folder and two template paths inside the temporary folder, so every test starts
// with none of them on disk.
class TemplateStoreTest : public ::testing::Test {
protected:
    TemplateStoreTest()
        : store_(dir_.path() / "tabelle", dir_.path() / "modelli" / "TabDefault.tbd",
                 dir_.path() / "prog" / "modelli" / "TabDefault.tbd") {}
    // Dereferences the optional from PathFor without checking it, so it is used only with names
    // the store accepts.
    fs::path Table(const std::string& name) { return *store_.PathFor(name); }
    TempFolder dir_;
    TableStore store_;
};

// Without apply_to_existing only the user template is written. The existing table stays
// byte-identical and applied stays empty.
TEST_F(TemplateStoreTest, SetWritesTheTemplateAndLeavesTablesAlone) {
    TableDocument doc;
    doc.instruments = {{"11_A", "Alfa"}};
    ASSERT_TRUE(SaveTableFile(Table("Uno"), doc));
    const std::string before = ReadFile(Table("Uno"));

    TemplateChoice choice;
    choice.appearance = Look();
    const TemplateOutcome outcome = ImpostaModelloTabella(store_, choice);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.appearance, Look());
    EXPECT_EQ(store_.TemplateAppearance(), Look());
    EXPECT_TRUE(outcome.applied.empty());
    EXPECT_EQ(ReadFile(Table("Uno")), before);
    // The template holds the appearance only.
    const std::string text = ReadFile(store_.UserTemplate());
    // Finding neither word in the raw text shows that the template carries none of a table's
    // instrument or column data.
    EXPECT_EQ(text.find("instruments"), std::string::npos);
    EXPECT_EQ(text.find("columns"), std::string::npos);
}

// Restore runs twice: first with no factory file, then with one written from a known appearance. A
// user template is saved before each run so that its removal or replacement can be observed.
TEST_F(TemplateStoreTest, RestoreTakesTheFactoryCopyOrFallsBackToDefaults) {
    ASSERT_TRUE(store_.SaveTemplate(Look()));
    TemplateChoice choice;
    choice.restore_factory = true;
    // No factory copy: the user's template goes and the defaults apply.
    TemplateOutcome outcome = ImpostaModelloTabella(store_, choice);
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(fs::exists(store_.UserTemplate()));
    EXPECT_EQ(outcome.appearance, TableAppearance{});

    TableAppearance factory;
    factory.font.name = "Arial";
    factory.highlight_mode = 0;
    // The factory file comes from WriteTemplateXml, so after the restore the user template must
    // equal it byte for byte.
    WriteFile(store_.FactoryTemplate(), WriteTemplateXml(factory));
    ASSERT_TRUE(store_.SaveTemplate(Look()));
    outcome = ImpostaModelloTabella(store_, choice);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.appearance, factory);
    EXPECT_EQ(ReadFile(store_.UserTemplate()), ReadFile(store_.FactoryTemplate()));
}

// The folder holds a normal table, one the window reports as shown, a malformed one and a text
// file. The shown callback receives every table name, the broken one included. A true return means
// the window takes the new look itself, so the store leaves that file unchanged yet still lists it
// as applied.
TEST_F(TemplateStoreTest, ApplyRewritesOtherTablesHandsShownOnesOverAndReportsBadFiles) {
    TableDocument rows;
    rows.instruments = {{"11_A", "Alfa"}, {"11_B", "Beta"}};
    rows.columns = {{2, 66}};
    rows.has_columns = true;
    ASSERT_TRUE(SaveTableFile(Table("Altra"), rows));
    ASSERT_TRUE(SaveTableFile(Table("Corrente"), rows));
    // Truncated XML cannot be parsed, so applying must report it in failures and leave its bytes
    // as they were.
    WriteFile(Table("Rotta"), "<VlQ2><instruments>"); // not well-formed
    // Not a table file for the store: it must be neither handed to the callback nor rewritten.
    WriteFile(dir_.path() / "tabelle" / "note.txt", "not a table");
    const std::string current_before = ReadFile(Table("Corrente"));
    const std::string broken_before = ReadFile(Table("Rotta"));

    TemplateChoice choice;
    choice.appearance = Look();
    choice.apply_to_existing = true;
    std::vector<std::string> handed;
    TemplateTargets targets;
    targets.shown = [&](const std::string& name, const TableAppearance& look) {
        EXPECT_EQ(look, Look());
        handed.push_back(name);
        return name == "Corrente";
    };
    const TemplateOutcome outcome = ImpostaModelloTabella(store_, choice, targets);
    // A single failure makes the whole outcome not ok, even though the other tables were handled.
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_NE(outcome.failures[0].find("Rotta"), std::string::npos);
    EXPECT_EQ(outcome.applied, (std::vector<std::string>{"Altra", "Corrente"}));
    // This comparison needs the names in this order. The broken table is still offered to the
    // callback, but it is absent from applied.
    EXPECT_EQ(handed, (std::vector<std::string>{"Altra", "Corrente", "Rotta"}));

    const TableLoadResult altra = LoadTableFile(Table("Altra"));
    ASSERT_EQ(altra.status, TableLoadStatus::Loaded);
    EXPECT_EQ(altra.doc.appearance, Look());
    EXPECT_EQ(altra.doc.instruments, rows.instruments);
    EXPECT_EQ(altra.doc.columns, rows.columns);
    // The shown table is the window's business; the broken one is left for the user.
    EXPECT_EQ(ReadFile(Table("Corrente")), current_before);
    EXPECT_EQ(ReadFile(Table("Rotta")), broken_before);
    EXPECT_EQ(ReadFile(dir_.path() / "tabelle" / "note.txt"), "not a table");
}

// CreateFromTemplate keeps the definition rows whose typical_use matches the requested use. ALL
// matches any use. Each kept row becomes a ColumnLayout of its row index and width.
TEST_F(TemplateStoreTest, NewTableTakesTheTemplateAndTheColumnsOfItsTypicalUse) {
    std::vector<LookupRow> defs = {
        {{"fld_ident", "CO_CODICE"}, {"width", "90"}, {"typical_use", "ALL"}},
        {{"fld_ident", "CO_QTA"}, {"width", "61"}, {"typical_use", "XAZ,OB"}},
        {{"fld_ident", "CO_UPV"}, {"width", "62"}, {"typical_use", "OB"}},
        {{"fld_ident", "CO_VAR"}, {"width", "63"}, {"typical_use", "AZ"}},
    };
    const ColumnCatalogue catalogue = ColumnCatalogue::FromRows(defs);
    ASSERT_TRUE(store_.SaveTemplate(Look()));
    ASSERT_TRUE(store_.CreateFromTemplate("Nuova", catalogue, "AZ"));
    const TableLoadResult made = LoadTableFile(Table("Nuova"));
    ASSERT_EQ(made.status, TableLoadStatus::Loaded);
    // "AZ," occurs in "XAZ,OB,": that column comes too.
    EXPECT_EQ(made.doc.columns, (std::vector<ColumnLayout>{{0, 90}, {1, 61}, {3, 63}}));
    EXPECT_EQ(made.doc.appearance, Look());
    // A new table takes the template's look but starts with no instruments and no subsets.
    EXPECT_TRUE(made.doc.instruments.empty());
    EXPECT_TRUE(made.doc.subsets.empty());
}

} // namespace
} // namespace velq
