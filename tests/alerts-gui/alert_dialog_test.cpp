// "Impostazione Alert": what the keys put in the limit fields, what OK refuses and what it
// stores, with Italian separators.
#include "alerts/ui/alert_dialog.h"
#include "gui_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace velq {
namespace {

// The style the tests use: ',' for decimals and '.' for grouping, as the expectations below show.
const AlertNumberStyle kItalian{',', '.'};

// A fired alert with an ISIN and both limits set. OK must re-arm it, and it can offer the news
// condition.
TDatiAlert Sample() {
    TDatiAlert a;
    a.Codice = "11_ABC";
    a.Isin = "IT0001";
    a.Descrizione = "Banca Alver";
    a.Minimo = 9.5;
    a.Massimo = 1234.5;
    a.Stato = kStateFired;
    return a;
}

// Refusals open message boxes as top-level windows. Closing them after each check keeps one case's
// box from lingering into the next.
void CloseBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->close();
}

// The initial maximum appears without grouping. A typed '.' becomes the decimal comma. A letter is
// refused with a message and leaves the text as it was.
TEST(AlertDialog, KeysInTheLimitFields) {
    testing::GuiApp();
    AlertDialog dialog(Sample(), kItalian);
    EXPECT_EQ(dialog.Maximum()->text(), QStringLiteral("1234,5")) << "no thousands separators";
    dialog.Minimum()->clear();
    QTest::keyClicks(dialog.Minimum(), QStringLiteral("12.5"));
    EXPECT_EQ(dialog.Minimum()->text(), QStringLiteral("12,5")) << "'.' becomes ','";
    // A rejected key must leave the text unchanged and also set LastMessage.
    QTest::keyClicks(dialog.Minimum(), QStringLiteral("x"));
    EXPECT_EQ(dialog.Minimum()->text(), QStringLiteral("12,5"));
    EXPECT_EQ(dialog.LastMessage(), QStringLiteral("E' consentito digitare solo caratteri "
                                                   "numerici o il separatore decimale \",\""));
    CloseBoxes();
    // Editing keys still work after a refusal.
    QTest::keyClick(dialog.Minimum(), Qt::Key_Backspace);
    EXPECT_EQ(dialog.Minimum()->text(), QStringLiteral("12,"));
}

// OK reads a pasted grouped number ("1.234,5" becomes 1234.5) as well as a '.'-decimal one
// ("2000.25"). It trims the address and stores the remarks' è as the single byte 0xE8.
TEST(AlertDialog, OkStoresWhatWasTypedOrPasted) {
    testing::GuiApp();
    AlertDialog dialog(Sample(), kItalian);
    EXPECT_TRUE(dialog.Disabled()->isChecked() == false) << "a fired alert is not disabled";
    dialog.Minimum()->setText(QStringLiteral("1.234,5")); // pasted with grouping
    dialog.Maximum()->setText(QStringLiteral("2000.25"));
    dialog.Condition()->setCurrentIndex(dialog.Condition()->findData(kParamAsk));
    dialog.Mail()->setChecked(true);
    dialog.Address()->setText(QStringLiteral("  mario.rossi@esempio.it "));
    dialog.Remarks()->setText(QStringLiteral("vendere \u00e8 ]]>"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.TryAccept();
    ASSERT_EQ(accepted.count(), 1);
    const TDatiAlert& r = dialog.Result();
    EXPECT_EQ(r.Minimo, 1234.5);
    EXPECT_EQ(r.Massimo, 2000.25);
    EXPECT_EQ(r.Parametro, kParamAsk);
    // Ticking mail adds kSignalMail to the beep that is expected anyway.
    EXPECT_EQ(r.Segnalazione, kSignalBeep | kSignalMail);
    EXPECT_EQ(r.Email, "mario.rossi@esempio.it");
    EXPECT_EQ(r.Stato, kStateWaiting) << "editing re-arms a fired alert";
    EXPECT_EQ(r.Annotazioni, "vendere \xe8 ]]>");
}

// Each case ticks mail and sets one bad field. OK must then emit no accepted signal, and the
// message must begin with the expected text.
TEST(AlertDialog, OkRefusals) {
    testing::GuiApp();
    struct Case {
        const char* name;
        const char* address;
        const char* minimum;
        const char* message_start;
    };
    // The '|' address is refused along with the malformed ones. "1,2,3" shows that repeated commas
    // are not taken as grouping.
    const Case cases[] = {
        {"empty address", "  ", "1", "Se si desidera un alert via posta elettronica"},
        {"address without a domain", "mario", "1",
         "L'indirizzo di email non \u00e8 valido: non ha la forma"},
        {"address that would change the line", "a@b.it|x", "1",
         "L'indirizzo di email non \u00e8 valido: non pu\u00f2 contenere"},
        {"limit that is not a number", "a@b.it", "1,2,3",
         "\"1,2,3\" non \u00e8 un valore numerico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertDialog dialog(Sample(), kItalian);
        dialog.Mail()->setChecked(true);
        dialog.Address()->setText(QString::fromUtf8(c.address));
        dialog.Minimum()->setText(QString::fromUtf8(c.minimum));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.TryAccept();
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_TRUE(dialog.LastMessage().startsWith(QString::fromUtf8(c.message_start)))
            << dialog.LastMessage().toStdString();
        CloseBoxes();
    }
}

// Without an ISIN the news condition is not offered at all. Choosing it disables both limits. OK
// then accepts without reading the limit text and keeps Minimo at the sample's 9.5.
TEST(AlertDialog, NewsChoiceNeedsAnIsinAndDisablesTheLimits) {
    testing::GuiApp();
    TDatiAlert without = Sample();
    without.Isin.clear();
    AlertDialog no_isin(without, kItalian);
    EXPECT_EQ(no_isin.Condition()->findData(kParamNews), -1);
    AlertDialog dialog(Sample(), kItalian);
    dialog.Condition()->setCurrentIndex(dialog.Condition()->findData(kParamNews));
    EXPECT_FALSE(dialog.Minimum()->isEnabled());
    EXPECT_FALSE(dialog.Maximum()->isEnabled());
    dialog.Minimum()->setText(QStringLiteral("not read"));
    dialog.TryAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result().Parametro, kParamNews);
    EXPECT_EQ(dialog.Result().Minimo, 9.5) << "limits of a news alert are left as they were";
}

} // namespace
} // namespace velq
