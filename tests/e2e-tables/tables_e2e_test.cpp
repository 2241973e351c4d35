// A watchlist table written to the user's folder before start is shown by the main window and
// filled with live values from velqsim (offscreen); codes unfit for protocol lines never leave.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/table_grid_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

// Instruments of velqsim's universe for its seed 7 (the seed the helper starts it with).
const std::vector<InstrumentEntry> kRows = {{"11_ALCOF", "Alcofer Energia"},
                                            {"11_ALTA", "Alta Industrie"},
                                            {"11_ALVER", "Banca Alver"},
                                            {"90_VX1IDX", "Velq 40"}};

TEST(TablesEndToEnd, TableFromFileShowsLiveValues) {
    GuiApp();
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/demo/tabelle"));
    TableDocument doc;
    doc.instruments = kRows;
    doc.instruments.push_back({"11_BAD|X", "Unsafe code"}); // must never reach a line
    doc.has_columns = true;
    doc.columns = {{0, 90}, {1, 180}, {3, 70}, {4, 60}, {7, 70}, {9, 70}};
    ASSERT_TRUE(SaveTableFile((dir.path() + "/demo/tabelle/Mia.tbx").toStdString(), doc));

    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), "/nonexistent/", o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(
        SpinUntil([&] { return form.TableSide().Tables() && form.TableSide().Grid(); }, 20000));
    TableController& table = *form.TableSide().Tables();
    ASSERT_TRUE(SpinUntil([&] { return table.TableName() == "Mia"; }, 5000));
    ASSERT_EQ(table.Rows().size(), static_cast<int>(kRows.size()));
    EXPECT_EQ(form.windowTitle().left(6), QStringLiteral("Mia - "));

    const int price = form.TableSide().Catalogue().IndexOf("CO_PREZZO");
    const int bid = form.TableSide().Catalogue().IndexOf("CO_ACQ");
    ASSERT_GE(price, 0);
    ASSERT_GE(bid, 0);
    auto all_priced = [&] {
        for (int r = 0; r < table.Rows().size(); ++r)
            if (table.Rows().at(r).Cell(price).empty())
                return false;
        return true;
    };
    // The active set subscribes the visible rows; the service's snapshot fills them.
    ASSERT_TRUE(SpinUntil(all_priced, 15000));
    EXPECT_EQ(table.Rows().at(0).description, "Alcofer Energia");
    EXPECT_FALSE(table.Rows().at(0).Cell(bid).empty());
    for (const std::string& code : form.ActiveSet().State().active_set)
        EXPECT_EQ(code.find('|'), std::string::npos) << code;

    // And they keep moving: some cell of the table changes again.
    std::vector<std::string> before;
    for (int r = 0; r < table.Rows().size(); ++r)
        for (const int c : {price, bid})
            before.push_back(table.Rows().at(r).Cell(c));
    auto moved = [&] {
        std::size_t i = 0;
        for (int r = 0; r < table.Rows().size(); ++r)
            for (const int c : {price, bid})
                if (table.Rows().at(r).Cell(c) != before[i++])
                    return true;
        return false;
    };
    EXPECT_TRUE(SpinUntil(moved, 20000));

    // Saved again, the file holds the rows shown (the unsafe code was refused at load).
    table.SetModified();
    ASSERT_TRUE(table.SalvaTabella());
    const TableLoadResult saved =
        LoadTableFile((dir.path() + "/demo/tabelle/Mia.tbx").toStdString());
    ASSERT_EQ(saved.status, TableLoadStatus::Loaded);
    EXPECT_EQ(saved.doc.instruments, kRows);
}

} // namespace
} // namespace velq::testing
