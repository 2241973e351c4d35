// A cell's text is written from its value when the cell is painted: decoded quotes reach each
// table view through its own sink, and what the delegate gets from PaintText follows the value,
// the instrument's decimals, the separators and an emptied value.
#include "gui_app.h"
#include "quotes/quote_decoder.h"
#include "quotes/quote_sink_list.h"
#include "tables/ui/form_push.h"
#include "tables/ui/table_grid_model.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace velq {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
    return testing::GuiApp();
}

class NoService final : public TableServicePort {
public:
    void SendLine(const std::string&, LineEnd) override {}
    int Subscribe(const std::string&, LineHandler) override { return 1; }
    void Unsubscribe(int) override {}
};

ColumnCatalogue Catalogue() {
    std::vector<LookupRow> rows;
    for (const char* id : {"CO_CODICE", "CO_DESCRIZ", "CO_PREZZO", "CO_VAR", "CO_FASE"})
        rows.push_back({{"fld_ident", id}, {"width", "70"}, {"typical_use", "ALL"}});
    return ColumnCatalogue::FromRows(rows);
}
enum Col { kCode, kDesc, kLast, kChange, kPhase };

// What the delegate would draw for a cell, read back as text: a glyph run is compared with the
// glyphs of `expected` in the same font.
std::string Painted(const TableGridModel& model, int row, int column) {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFontMetrics metrics(font);
    const TableGridModel::PaintedText text = model.PaintText(row, column, 300, font, metrics);
    if (text.width <= 0)
        return "";
    if (text.text != nullptr)
        return text.text->text().toStdString();
    // Glyph runs: spell the glyphs back through the printable ASCII characters.
    const QRawFont raw = QRawFont::fromFont(font);
    std::string out;
    for (quint32 glyph : text.glyphs->glyphIndexes()) {
        char found = '?';
        for (char c = 0x20; c < 0x7F && found == '?'; ++c)
            if (raw.glyphIndexesForString(QString(QChar(c))).value(0) == glyph)
                found = c;
        out += found;
    }
    return out;
}

class PaintTextTest : public ::testing::Test {
protected:
    PaintTextTest()
        : dir_(fs::temp_directory_path() /
               ("velq-paint-" + std::to_string(std::random_device{}()))),
          store_(dir_ / "tabelle", dir_ / "TabDefault.tbd", dir_ / "none.tbd") {
        App();
        ctx_.formatter = QuoteFormatter(',', '.');
        for (auto& table : tables_) {
            TableController::Setup setup;
            setup.port = &port_;
            setup.subsets = &cache_;
            setup.store = &store_;
            setup.quotes = &sinks_;
            table.controller = std::make_unique<TableController>(setup);
            table.model = std::make_unique<TableGridModel>(*table.controller, catalogue_);
        }
        tables_[0].controller->Rows().Append({{"X", "Ics"}, {"Y", "Ipsilon"}});
        tables_[1].controller->Rows().Append({{"Z", "Zeta"}, {"x", "Ics again"}});
    }
    ~PaintTextTest() override {
        for (auto& table : tables_) {
            table.model.reset();
            table.controller.reset();
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Decode(const std::string& line) {
        ASSERT_EQ(DecodeQuoteLine(line, sinks_, ctx_).skipped, 0u) << line;
    }
    const TableGridModel& Main() const { return *tables_[0].model; }

    fs::path dir_;
    TableStore store_;
    NoService port_;
    SubsetCache cache_;
    ColumnCatalogue catalogue_ = Catalogue();
    QuoteSinkList sinks_; // the quote feed's consumers
    DecodeContext ctx_;
    struct Table {
        std::unique_ptr<TableController> controller;
        std::unique_ptr<TableGridModel> model;
    };
    Table tables_[2];
};

TEST_F(PaintTextTest, TheTextFollowsTheValueItsDecimalsAndTheSeparators) {
    const struct {
        const char* line; // for X; painted only when `paint`
        bool paint;
        const char* last;
    } steps[] = {
        {"aXr10E", true, "10,5"},
        {"aXr11", false, ""}, // changes and returns before the next paint
        {"aXr10E", true, "10,5"},
        {"aXr11", true, "11"},
        {"aXr10E5", true, "10,55"}, // the instrument now quotes two decimals
        {"aXr1000E", true, "1.000,5"},
        {"aXr10", true, "10"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        Decode(s.line);
        if (s.paint)
            EXPECT_EQ(Painted(Main(), 0, kLast), s.last);
    }
    // Other separators write every text again, unchanged values included.
    ctx_.formatter = QuoteFormatter('.', ',');
    Decode("aXr10E5aYr2");
    EXPECT_EQ(Painted(Main(), 0, kLast), "10.55");
    Decode("aYr2E");
    EXPECT_EQ(Painted(Main(), 0, kLast), "10.55");
    EXPECT_EQ(Painted(Main(), 1, kLast), "2.5");
    // Non-ASCII cp1252 bytes cross to UTF-16 once, as their own characters.
    tables_[0].controller->Rows().SetCellText("X", kPhase, "Asta \xE0 chiusura \x80");
    EXPECT_EQ(Painted(Main(), 0, kPhase), "Asta \xC3\xA0 chiusura \xE2\x82\xAC");
}

TEST_F(PaintTextTest, ACodeOnTwoTablesAndInADetachedWindowIsPaintedInEach) {
    TFormPush::Setup setup;
    setup.port = &port_;
    setup.subsets = &cache_;
    setup.store = &store_;
    setup.catalogue = &catalogue_;
    setup.quotes = &sinks_;
    auto detached = std::make_unique<TFormPush>(setup);
    detached->Controller().Rows().Append({{"X", "Ics"}});
    EXPECT_EQ(sinks_.size(), 3u);

    Decode("aXr12");
    EXPECT_EQ(Painted(Main(), 0, kLast), "12");
    EXPECT_EQ(Painted(*tables_[1].model, 1, kLast), "12") << "the code in another case";
    EXPECT_EQ(Painted(detached->GridModel(), 0, kLast), "12");
    EXPECT_EQ(Painted(*tables_[1].model, 0, kLast), "") << "another code";

    detached.reset(); // the window's table leaves the feed with it
    EXPECT_EQ(sinks_.size(), 2u);
    Decode("aXr13");
    EXPECT_EQ(Painted(Main(), 0, kLast), "13");
    EXPECT_EQ(Painted(*tables_[1].model, 1, kLast), "13");
}

TEST_F(PaintTextTest, AnEmptiedValueClearsItsCell) {
    Decode("aXp1");
    EXPECT_EQ(Painted(Main(), 0, kChange), "+1,00");
    Decode("aXp0"); // within 0.01 with neither open nor trade: nothing shown
    EXPECT_EQ(Painted(Main(), 0, kChange), "");
    Decode("aXp2");
    EXPECT_EQ(Painted(Main(), 0, kChange), "+2,00");
    EXPECT_EQ(Painted(Main(), 0, kDesc), "Ics");
}

} // namespace
} // namespace velq
