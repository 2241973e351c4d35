// The alert file: round trips of awkward texts, old files, and files that must never be lost.
#include "alerts/alert_file.h"
#include "base/atomic_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Read returns the whole file and marks the test failed, without stopping it, when the file cannot
// be read.
std::string Read(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(p, s, nullptr)) << p;
    return s;
}

// Three alerts written and read back: texts holding XML specials, a CDATA terminator and non-ASCII
// bytes must return unchanged, while news and fired alerts are normalised.
TEST(AlertFile, RoundTripKeepsEveryText) {
    TDatiAlert price;
    price.Codice = "11_A&B";
    price.Isin = "IT<0001>&\"x\"";
    // "]]>" inside a text must not end a CDATA section early, and "&", "<" and quotes must come
    // back as themselves.
    price.Descrizione = "Caff\xe8 ]]> & <b>";
    price.Parametro = kParamAsk;
    price.Minimo = 1234.5;
    price.Massimo = 0.000123;
    price.Segnalazione = 3;
    price.Email = "a&b@esempio.it";
    // An already escaped "&lt;" must come back literally and not be decoded to "<".
    price.Annotazioni = "vendi ]]> se &lt; 5: < & > \xe0";
    TDatiAlert news;
    news.Codice = "11_N";
    news.Isin = "IT0005";
    news.Parametro = kParamNews;
    news.Minimo = 7; // not written for news
    news.Stato = kStateDisabled;
    TDatiAlert fired = price;
    fired.Stato = kStateFired;
    fired.ValoreScatto = 9;

    std::vector<TDatiAlert> back;
    ASSERT_TRUE(ReadAlertXml(WriteAlertXml({price, news, fired}), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], price);
    // min is not written for news alerts, so it reads back as 0 and the expected value is adjusted
    // before comparing.
    news.Minimo = 0;
    EXPECT_EQ(back[1], news);
    // A fired alert is saved as disabled and its trigger value is dropped, so ValoreScatto reads
    // back as 0.
    EXPECT_EQ(back[2].Stato, kStateDisabled) << "a fired alert comes back disabled";
    EXPECT_EQ(back[2].ValoreScatto, 0);
    const std::string xml = WriteAlertXml({price});
    EXPECT_NE(xml.find("encoding=\"UTF-8\""), std::string::npos);
    // Numbers are written with a dot as decimal separator and no grouping, whatever the display
    // style.
    EXPECT_NE(xml.find("<min>1234.5</min>"), std::string::npos) << xml;
    // The single-byte accented letter in memory is written in its two-byte UTF-8 form, matching
    // the declared encoding.
    EXPECT_NE(xml.find("Caff\xc3\xa8"), std::string::npos) << "UTF-8 on disk";
}

TEST(AlertFile, ReadsOldFilesAsTheyWereWritten) {
    // Hand-built by older versions: ISO-8859-1 bytes, comma decimals, state -1, type 15,
    // children in another order, a missing max.
    const std::string old =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<alerts>\r\n  <alert>\r\n"
        "    <remarks><![CDATA[nota &lt;uno&gt;]]></remarks>\r\n"
        "    <type>15</type>\r\n    <instrumentCode><![CDATA[11_ABC]]></instrumentCode>\r\n"
        "    <isinCode>IT0001</isinCode>\r\n    "
        "<description><![CDATA[Societ\xe0]]></description>\r\n"
        "    <param>2</param>\r\n    <min>9,75</min>\r\n"
        "    <email>x@y.it</email>\r\n    <state>-1</state>\r\n  </alert>\r\n</alerts>\r\n";
    // The declared ISO-8859-1 encoding is honoured, comma decimals are accepted and children may
    // come in any order.
    std::vector<TDatiAlert> back;
    ASSERT_TRUE(ReadAlertXml(old, back));
    ASSERT_EQ(back.size(), 1u);
    const TDatiAlert& a = back[0];
    // Type 15 comes back as 7: the bit worth 8 is not kept.
    EXPECT_EQ(a.Segnalazione, 7);
    // The description returns in the same single-byte form held in memory, not in UTF-8.
    EXPECT_EQ(a.Descrizione, "Societ\xe0");
    EXPECT_EQ(a.Minimo, 9.75);
    // A missing max child defaults to 0, and the old state -1 becomes kStateDisabled.
    EXPECT_EQ(a.Massimo, 0);
    EXPECT_EQ(a.Stato, kStateDisabled);
    // Remarks inside CDATA are not entity-decoded, so "&lt;" stays as written.
    EXPECT_EQ(a.Annotazioni, "nota &lt;uno&gt;") << "remarks are read verbatim";

    // Empty text, non-XML, a wrong root and an unclosed alert all fail, while an empty alerts root
    // succeeds and clears back of the alert left by the earlier read.
    for (const char* bad : {"", "not xml", "<other/>", "<alerts><alert>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReadAlertXml(bad, back));
    }
    ASSERT_TRUE(ReadAlertXml("<alerts/>", back));
    EXPECT_TRUE(back.empty());
}

TEST(AlertFile, LegacyTextLines) {
    // Fields are code, description, param, min, max, signal bits, email, state and remarks;
    // everything after the eighth pipe is the remark, trimmed, so pipes inside it survive, and
    // both comma and dot work as decimal separator.
    const auto alerts = ReadLegacyAlerts("11_A|Alfa|0|9,5|10.5|3|a@b.it|1| nota | con barra \r\n"
                                         "\r\n"
                                         "11_B|Beta|5\n"
                                         "|senza codice|0|1|2|1||1|\n");
    // The blank line and the line with an empty code yield no alert, so two of the four lines
    // remain.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].Codice, "11_A");
    EXPECT_EQ(alerts[0].Minimo, 9.5);
    EXPECT_EQ(alerts[0].Massimo, 10.5);
    EXPECT_EQ(alerts[0].Segnalazione, 3);
    EXPECT_EQ(alerts[0].Email, "a@b.it");
    EXPECT_EQ(alerts[0].Stato, kStateWaiting);
    EXPECT_EQ(alerts[0].Annotazioni, "nota | con barra");
    // The legacy text format has no ISIN field.
    EXPECT_TRUE(alerts[0].Isin.empty());
    // A line cut off after the param still yields an alert; param 5 reads as kParamNews and the
    // missing state as disabled.
    EXPECT_EQ(alerts[1].Parametro, kParamNews);
    EXPECT_EQ(alerts[1].Stato, kStateDisabled);
}

TEST(AlertFile, SavingKeepsThePreviousVersionAndConvertsTheLegacyFile) {
    QTemporaryDir dir;
    const fs::path tabelle = fs::path(dir.path().toStdString()) / "tabelle";
    fs::create_directories(tabelle);
    ASSERT_TRUE(WriteFileAtomically(tabelle / "alert.txt", "11_A|Alfa|0|1|2|1||1|\r\n", nullptr));

    AlertLoadResult first = CaricaAlert(tabelle);
    ASSERT_TRUE(first.from_legacy);
    ASSERT_EQ(first.alerts.size(), 1u);
    EXPECT_TRUE(fs::exists(tabelle / "alert.txt")) << "reading deletes nothing";

    // Saving renames alert.txt to alert.txt.bak, so the legacy file is not read again on the next
    // load.
    ASSERT_TRUE(SalvaAlert(tabelle, first.alerts, nullptr));
    EXPECT_FALSE(fs::exists(tabelle / "alert.txt"));
    EXPECT_TRUE(fs::exists(tabelle / "alert.txt.bak"));
    const std::string saved = Read(tabelle / "alert.xml");

    first.alerts[0].Annotazioni = "seconda";
    ASSERT_TRUE(SalvaAlert(tabelle, first.alerts, nullptr));
    // The second save keeps the file it replaces as alert.xml.bak, here exactly what the first
    // save wrote.
    EXPECT_EQ(Read(tabelle / "alert.xml.bak"), saved);
    const AlertLoadResult again = CaricaAlert(tabelle);
    // Once alert.xml exists, the legacy path is not taken.
    EXPECT_FALSE(again.from_legacy);
    ASSERT_EQ(again.alerts.size(), 1u);
    EXPECT_EQ(again.alerts[0].Annotazioni, "seconda");

    // An empty list is a valid file, kept as it is.
    ASSERT_TRUE(SalvaAlert(tabelle, {}, nullptr));
    EXPECT_TRUE(CaricaAlert(tabelle).alerts.empty());
    EXPECT_TRUE(fs::exists(tabelle / "alert.xml"));
}

// A file that fails to parse is moved aside to alert.xml.unreadable with its bytes intact and
// reported in message; the load returns no alerts and does not set saves_blocked.
TEST(AlertFile, AnUnreadableFileIsPutAsideAndReported) {
    QTemporaryDir dir;
    const fs::path tabelle = fs::path(dir.path().toStdString()) / "tabelle";
    fs::create_directories(tabelle);
    const std::string broken = "<alerts><alert><type>1</type>"; // cut short
    ASSERT_TRUE(WriteFileAtomically(tabelle / "alert.xml", broken, nullptr));
    const AlertLoadResult r = CaricaAlert(tabelle);
    EXPECT_TRUE(r.alerts.empty());
    EXPECT_NE(r.message.find("non \xe8 un file di definizione alert valido."), std::string::npos);
    EXPECT_FALSE(r.saves_blocked);
    EXPECT_EQ(r.moved_to, tabelle / "alert.xml.unreadable");
    EXPECT_EQ(Read(tabelle / "alert.xml.unreadable"), broken);
    // A second broken file does not replace the first one put aside.
    ASSERT_TRUE(WriteFileAtomically(tabelle / "alert.xml", "junk", nullptr));
    // The aside name gets a numeric suffix when alert.xml.unreadable already exists, so an earlier
    // broken file is never overwritten.
    EXPECT_EQ(CaricaAlert(tabelle).moved_to, tabelle / "alert.xml.unreadable.1");
    EXPECT_EQ(Read(tabelle / "alert.xml.unreadable"), broken);
}

} // namespace
} // namespace velq
