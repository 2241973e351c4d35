// "Preferenze Ticker" without a browser: the lists by session, the enabling rules and the
// preview address made from the values shown.
#include "ticker/ui/ticker_preferences.h"
#include "../e2e/gui_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace velq {
namespace {

QCheckBox* Box(QDialog& d, const char* text) {
    for (QCheckBox* b : d.findChildren<QCheckBox*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

TEST(TickerPreferences, ListsEnablingAndPreview) {
    testing::GuiApp();
    TickerSettings stored;
    stored.row1 = 4; // "Indici Mondiali", no longer offered without _TickerIx
    stored.row2 = 2;
    std::vector<TickerSettings> asked;
    TickerPreferencesDialog d(stored, false, nullptr,
                              [&asked](const TickerSettings& s) {
                                  asked.push_back(s);
                                  return std::string(s.show_ticker ? "ticker?row1=" : "banner?") +
                                         std::to_string(s.row1);
                              },
                              nullptr);
    auto* row1 = d.findChild<QComboBox*>(QStringLiteral("cbPrimaRiga"));
    ASSERT_NE(row1, nullptr);
    EXPECT_EQ(row1->count(), 4);
    EXPECT_EQ(row1->currentIndex(), 0); // the stored row is gone: the first shows
    EXPECT_EQ(d.Values().row2, 2);
    EXPECT_EQ(TickerPreferencesDialog::RowNames(true).last(), QStringLiteral("Indici Mondiali"));

    QCheckBox* show = Box(d, "&Mostra Ticker scorrevole con le quotazioni");
    QCheckBox* logo = Box(d, "&Logo titoli se disponibile");
    QCheckBox* time = Box(d, "&Visualizza ora quotazione");
    ASSERT_TRUE(show && logo && time);
    EXPECT_TRUE(logo->isEnabled()); // first row "FTSE Mib"
    row1->setCurrentIndex(1);
    EXPECT_FALSE(logo->isEnabled());
    EXPECT_EQ(d.PreviewAddress(), QStringLiteral("ticker?row1=1"));
    row1->setCurrentIndex(0);
    EXPECT_TRUE(logo->isEnabled());

    // Without the ticker every other control is off, and the preview shows the banner page.
    show->setChecked(false);
    EXPECT_FALSE(logo->isEnabled());
    EXPECT_FALSE(time->isEnabled());
    EXPECT_FALSE(row1->isEnabled());
    EXPECT_EQ(d.PreviewAddress(), QStringLiteral("banner?0"));
    ASSERT_FALSE(asked.empty());
    EXPECT_FALSE(asked.back().show_ticker);

    show->setChecked(true);
    for (QRadioButton* r : d.findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Tema cromatico scuro"))
            r->setChecked(true);
    time->setChecked(true);
    const TickerSettings v = d.Values();
    EXPECT_EQ(v.theme, 0);
    EXPECT_TRUE(v.time);
    EXPECT_TRUE(v.show_ticker);
    EXPECT_EQ(asked.back(), v); // every change asked for the preview with the values shown
}

} // namespace
} // namespace velq
