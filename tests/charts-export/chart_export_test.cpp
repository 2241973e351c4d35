// The chart's data exports against golden files (a fixed four-bar history in a daily, an
// intraday and the tick-by-tick period), the escaping of HTML and XML, and the XML read
// back by a real parser.
#include "charts/export/chart_export.h"
#include "export_fixture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace velq {
namespace {

using test::ExpectGolden;
using test::FixedChart;

// A plain table for the cases the data list never produces.
class Table : public ExportRows {
public:
    // Serves fixed columns and texts, so tests can hand cells with marks and separators straight
    // to the exporters.
    Table(std::vector<ListColumn> columns, std::vector<std::vector<std::string>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}
    const std::vector<ListColumn>& Columns() const override { return columns_; }
    std::size_t RowCount() const override { return rows_.size(); }
    // Reads rows_[row][column] directly, so every row needs one text per column.
    std::string Cell(std::size_t row, std::size_t column) const override {
        return rows_[row][column];
    }

private:
    std::vector<ListColumn> columns_;
    std::vector<std::vector<std::string>> rows_;
};

struct PeriodCase {
    int period;
    const char* name;
};
// Each period gets its own golden files, named from the name field, e.g.
// "tradestation-intraday.txt" for period 10.
const PeriodCase kPeriods[] = {{kPeriodDay, "daily"}, {10, "intraday"}, {kPeriodTick, "tick"}};

TEST(ChartExport, BarsAndDataListMatchTheGoldenFiles) {
    for (const PeriodCase& p : kPeriods) {
        SCOPED_TRACE(p.name);
        FixedChart chart(p.period);
        const std::string name(p.name);
        ExpectGolden("tradestation-" + name + ".txt", ExportTradeStation(chart.Set(), p.period));
        ExpectGolden("metastock-" + name + ".txt", ExportMetaStock(chart.Set(), p.period));
        DataList list(*chart.manager, chart.histories);
        // Nothing is chosen yet, so Refill takes the first entry as the subject and the list
        // exports show the price security.
        list.Refill();
        // The ampersand and angle brackets in the title must come out escaped in the HTML golden
        // file.
        const std::string title = "Grafico di TAAL & NORD <SpA> (x) - No Gap";
        ExpectGolden("list-" + name + ".txt", ExportTabbed(list, '.'));
        ExpectGolden("list-" + name + ".html", ExportHtml(list, title));
        ExpectGolden("list-" + name + ".xml", ExportXml(list, '.'));
        ExpectGolden("copy-" + name + ".txt", CopyDataText(list));
    }
    FixedChart chart(kPeriodDay);
    DataList list(*chart.manager, chart.histories);
    list.Refill();
    // A daily chart with the average chosen shows a study's list, whose columns differ from a
    // security's.
    list.ChooseStudy(*chart.average);
    ExpectGolden("list-average.txt", ExportTabbed(list, '.'));
}

TEST(ChartExport, TradeStationLines) {
    FixedChart intraday(10);
    const std::string text = ExportTradeStation(intraday.Set(), 10);
    EXPECT_EQ(text.substr(0, text.find('\r')), "\"Date\",\"Time\",\"O\",\"H\",\"L\",\"C\",\"V\"");
    // The 09:05 bar: date as mm/dd/yy, time as hhmmss, then open, high, low, close and volume in
    // header order.
    EXPECT_NE(text.find("\r\n03/01/24,090500,1,1.25,0.5,0.9876,0\r\n"), std::string::npos) << text;
    // The settings' format takes the place of the default; an empty one keeps it.
    const std::string own = ExportTradeStation(intraday.Set(), 10, "yyyy-mm-dd hh:mm:ss");
    // The own format writes date and time as one field, where the default splits them into Date
    // and Time.
    EXPECT_NE(own.find("\r\n2024-03-01 09:10:00,1000,"), std::string::npos) << own;
    EXPECT_EQ(ExportTradeStation(intraday.Set(), 10, ""), text);
    // Daily dates ignore it; the header has its blank after the first comma.
    FixedChart daily(kPeriodDay);
    const std::string d = ExportTradeStation(daily.Set(), kPeriodDay, "yyyy");
    EXPECT_EQ(d.substr(0, d.find("\r\n") + 2), "\"Date\", \"O\",\"H\",\"L\",\"C\",\"V\"\r\n");
    EXPECT_NE(d.find("\r\n02/29/24,1,"), std::string::npos) << d;
}

TEST(ChartExport, TabbedMarksAndSeparators) {
    const Table t({{"Titolo", 70, ColumnAlign::Left},
                   {"Var.", 60, ColumnAlign::Right},
                   {"Prezzo", 60, ColumnAlign::Right}},
                  {{"A.B.C", "\x01+", "1.234,5"}, {"\x01", "\x01-x", "12"}});
    // Columns after the first lose a leading \x01 mark and the '.' thousand separators, so
    // "1.234,5" becomes "1234,5", while the first column keeps "A.B.C".
    EXPECT_EQ(ExportTabbed(t, '.'), "Titolo\tVar.\tPrezzo\r\nA.B.C\t+\t1234,5\r\n\t-\t12\r\n");
    // The copy has no header and keeps every cell as given, marks and separators included.
    EXPECT_EQ(CopyDataText(t), "A.B.C\t\x01+\t1.234,5\r\n\x01\t\x01-x\t12\r\n");
}

TEST(ChartExport, HtmlEscapesTextsAndWritesArrows) {
    const Table t({{"A<B", 70, ColumnAlign::Left}, {"Trend", 60, ColumnAlign::Center}},
                  {{"<script>x&y</script>", "\x01+"}, {"a>b", "\x01="}, {"c", "\x01-"}});
    const std::string html = ExportHtml(t, "Grafico di R&D <1>");
    EXPECT_EQ(html.substr(0, html.find("\r\n")),
              "<html><head><title>Grafico di R&amp;D &lt;1&gt;</title></head>");
    EXPECT_NE(html.find("<h3>Grafico di R&amp;D &lt;1&gt;</h3>"), std::string::npos);
    EXPECT_NE(html.find("  <th align=left>A&lt;B</th>\r\n"), std::string::npos);
    EXPECT_NE(html.find("  <td align=left>&lt;script&gt;x&amp;y&lt;/script&gt;</td>\r\n"),
              std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // The marks "\x01+", "\x01-" and "\x01=" each become one Wingdings character: 0xF1, 0xF2 and
    // 0xF3.
    EXPECT_NE(html.find("  <td align=center><font face=\"Wingdings\">\xF1</font></td>"),
              std::string::npos);
    EXPECT_NE(html.find("<font face=\"Wingdings\">\xF3</font>"), std::string::npos);
    EXPECT_NE(html.find("<font face=\"Wingdings\">\xF2</font>"), std::string::npos);
    const std::string end = " </tr>\r\n </table>\r\n </body>\r\n </html>\r\n";
    EXPECT_EQ(html.substr(html.size() - end.size()), end);
}

TEST(ChartExport, AttributeNames) {
    // Names keep ASCII letters, digits, '-' and '_'. The one-byte 'à' (0xE0) turns into 'a', and
    // spaces, dots and '%' are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"Quantit\xE0", "Quantita"}, {"Var. %", "Var"},        {"Data e ora", "Dataeora"},
        {"Q.t\xE0", "Qta"},          {"Pr. medio", "Prmedio"}, {"a-b_c9", "a-b_c9"},
    };
    for (const auto& [caption, name] : cases)
        EXPECT_EQ(XmlAttributeName(caption), name);
}

// Every value that can break a careless writer; the file must parse and give the texts back.
TEST(ChartExport, XmlIsWellFormedWhateverTheCellsHold) {
    const Table t({{"Titolo", 70, ColumnAlign::Left},
                   {"Valore", 60, ColumnAlign::Right},
                   {"%", 60, ColumnAlign::Right},
                   {"9 Prezzo", 60, ColumnAlign::Right},
                   {"Valore", 60, ColumnAlign::Right}},
                  {{"R&D \"x\" <y>", "1.234,5", "a\"b<c>&d", "\x01+", "\xE8\x80 \x01\x02z"},
                   {"S.p.A.", "\x01-3", "tab\there", "", "&amp;"}});
    const std::string xml = ExportXml(t, '.');
    // 33 characters: the 22 of the declaration, the CRLF and the 9 of the root tag.
    EXPECT_EQ(xml.substr(0, 33), "<?xml version=\"1.0\" ?>\r\n<vlqdata>");
    // Non-ASCII input has to be written escaped, since below the parser gives the one-byte texts
    // back as UTF-8.
    for (char c : xml)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << "non-ASCII byte in the file";

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(xml.c_str());
    ASSERT_TRUE(parsed) << parsed.description() << "\n" << xml;
    const pugi::xml_node first = doc.child("vlqdata").child("row");
    // First column: "&" becomes "-"; the others lose a leading mark and the separators.
    EXPECT_STREQ(first.attribute("Titolo").value(), "R-D \"x\" <y>");
    EXPECT_STREQ(first.attribute("Valore").value(), "1234,5");
    // The '%' caption keeps no character, so its name is "_".
    EXPECT_STREQ(first.attribute("_").value(), "a\"b<c>&d");                    // empty name
    // A name may not start with a digit, so "9 Prezzo" loses its space and gains a leading '_'.
    EXPECT_STREQ(first.attribute("_9Prezzo").value(), "+");                     // leading digit
    // The second "Valore" column is renamed "Valore2", and the \x01 and \x02 bytes inside the text
    // are dropped.
    EXPECT_STREQ(first.attribute("Valore2").value(), "\xC3\xA8\xE2\x82\xAC z"); // "è€ z"
    const pugi::xml_node second = first.next_sibling("row");
    EXPECT_STREQ(second.attribute("Titolo").value(), "S.p.A.");
    EXPECT_STREQ(second.attribute("Valore").value(), "-3");
    // The tab comes back as a tab, which needs a character reference, because the parser turns
    // literal whitespace in attribute values into spaces.
    EXPECT_STREQ(second.attribute("_").value(), "tab\there");
    // The cell's own ampersand is escaped, so "&amp;" reads back literally.
    EXPECT_STREQ(second.attribute("Valore2").value(), "&amp;");
    EXPECT_TRUE(second.next_sibling("row").empty());
}

} // namespace
} // namespace velq
