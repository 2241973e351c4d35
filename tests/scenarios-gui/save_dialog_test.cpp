// "Memorizza scenario" (offscreen): the list without "default", "&Salva" only for valid names,
// a listed name confirmed before it is replaced.
#include "../e2e/gui_app.h"
#include "scenarios/ui/save_scenario_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

TEST(SaveScenarioDialog, ValidatesNamesAndConfirmsAnOverwrite) {
    GuiApp();
    std::vector<std::string> chosen;
    // The names come unsorted and include "default". The list shows two, sorted without regard to
    // case so "alfa" precedes "Zeta", with no row current.
    SaveScenarioDialog dialog({"Zeta", "default", "alfa"}, nullptr,
                              [&](const std::string& n) { chosen.push_back(n); });
    ASSERT_EQ(dialog.List()->count(), 2);
    EXPECT_EQ(dialog.List()->item(0)->text(), QStringLiteral("alfa"));
    EXPECT_EQ(dialog.List()->currentRow(), -1);
    struct Case {
        const char* text;
        bool enabled;
    } cases[] = {{"", false}, {"  ", false}, {"Mio-1_a b", true}, {"a.b", false},
                 {"a&b", false}, {"\xC3\xA8", false}, {" x", false}};
    // Letters, digits, '-', '_' and inner spaces are allowed. Blank text, a leading space, '.',
    // '&' and non-ASCII such as è keep Salva disabled.
    for (const Case& k : cases) {
        dialog.NameEdit()->setText(QString::fromUtf8(k.text));
        EXPECT_EQ(dialog.SaveButton()->isEnabled(), k.enabled) << k.text;
    }
    // A name not in the list goes to the callback at once, without a question.
    dialog.NameEdit()->setText(QStringLiteral("Nuovo"));
    dialog.SaveButton()->click();
    EXPECT_EQ(chosen, std::vector<std::string>{"Nuovo"});

    SaveScenarioDialog again({"Zeta"}, nullptr, [&](const std::string& n) { chosen.push_back(n); });
    again.show();
    // Clicking a listed name copies it into the edit.
    emit again.List()->itemClicked(again.List()->item(0));
    EXPECT_EQ(again.NameEdit()->text(), QStringLiteral("Zeta"));
    // Saving a listed name opens a confirmation box, found by its object name, and the callback
    // runs only after Yes.
    again.SaveButton()->click();
    auto* box = again.findChild<QMessageBox*>(QStringLiteral("ConfermaSovrascrittura"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Sovrascrivere lo scenario \"Zeta\" già esistente?"));
    EXPECT_EQ(chosen.size(), 1u) << "nothing saved before the answer";
    box->button(QMessageBox::Yes)->click();
    EXPECT_EQ(chosen.back(), "Zeta");
}

} // namespace
} // namespace velq::testing
