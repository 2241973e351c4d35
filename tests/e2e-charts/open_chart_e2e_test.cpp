// The main window opens the chart of a table row: the history arrives through the session,
// the chart's instrument joins the active set, live quotes move its last bar, a second open
// of the same instrument brings the same window back, and closing it sends the close notice.
#include "../e2e/main_window_fixture.h"
#include "charts/ui/form_grafico.h"
#include "plugin_fixture.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/table_grid_view.h"
#include "velqsim_process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <QPointer>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

bool HasCode(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(ChartsEndToEnd, ChartOfATableRowFillsAndFollowsQuotes) {
    GuiApp();
    VelqsimProcess sim({"--rate", "2000"});
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    // A table whose second row is an index that trades steadily in velqsim.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/demo/tabelle"));
    TableDocument doc;
    doc.instruments = {{"11_ALCOF", "Alcofer Energia"}, {"90_VX1IDX", "Velq 40"}};
    doc.has_columns = true;
    doc.columns = {{0, 90}, {1, 180}, {3, 70}};
    ASSERT_TRUE(SaveTableFile((dir.path() + "/demo/tabelle/Mia.tbx").toStdString(), doc));

    test::ProgramFolder program;
    program.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
    const std::string prog_dir = program.Path().string() + "/";
    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), prog_dir, o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(
        SpinUntil([&] { return form.TableSide().Tables() && form.TableSide().Grid(); }, 20000));
    ASSERT_TRUE(SpinUntil([&] { return form.TableSide().Tables()->TableName() == "Mia"; }, 5000));
    ASSERT_TRUE(SpinUntil([&] { return form.Session().StartupDone(); }, 15000));

    // Rows that are not there open nothing.
    EXPECT_EQ(form.OpenChartOfRow(-1), nullptr);
    EXPECT_EQ(form.OpenChartOfRow(2), nullptr);

    TFormGrafico* chart = form.OpenChartOfRow(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(chart->Title().startsWith(QStringLiteral("Grafico di Velq 40 (")))
        << chart->Title().toStdString();
    ASSERT_TRUE(SpinUntil([&] { return chart->Completions() > 0; }, 20000));
    const TMyDataSet* set = chart->Histories().Main().FindSet("90_VX1IDX");
    ASSERT_NE(set, nullptr);
    EXPECT_GT(set->Count(), 0u);
    EXPECT_TRUE(HasCode(form.Charts().WatchedCodes(), "90_VX1IDX"));
    // Taken out of the table, the instrument stays subscribed for the chart.
    form.TableSide().Tables()->Rows().Remove({1});
    form.ActiveSet().AggiornaActiveSet(false);
    EXPECT_TRUE(HasCode(form.ActiveSet().State().active_set, "90_VX1IDX"));
    EXPECT_TRUE(HasCode(form.ActiveSet().State().active_set, "11_ALCOF"));
    ASSERT_TRUE(SpinUntil([&] { return chart->LiveRefreshes() > 0; }, 20000));

    // The same instrument again: the same window.
    EXPECT_EQ(form.Charts().Open("90_vx1idx", "Velq 40"), chart);
    EXPECT_EQ(form.Charts().Windows().size(), 1u);
    // A code unfit for a protocol line opens nothing.
    EXPECT_EQ(form.Charts().Open("11_X|Y", "Bad"), nullptr);

    // Closing sends the close notice and forgets the window (it deletes itself); the next
    // cycle drops the instrument the table no longer shows.
    chart->close();
    ASSERT_TRUE(SpinUntil([&] { return form.Charts().Windows().empty(); }, 5000));
    EXPECT_EQ(form.Charts().Link().ChartCount(), 0u);
    EXPECT_TRUE(form.Charts().WatchedCodes().empty());
    form.ActiveSet().AggiornaActiveSet(false);
    EXPECT_FALSE(HasCode(form.ActiveSet().State().active_set, "90_VX1IDX"));

    // Chart windows are top-level: the main window closing closes them, so the program ends.
    QPointer<TFormGrafico> left_open = form.OpenChartOfRow(0);
    ASSERT_FALSE(left_open.isNull());
    form.RequestRestart(); // closes without asking
    EXPECT_TRUE(SpinUntil([&] { return left_open.isNull(); }, 5000));
}

} // namespace
} // namespace velq::testing
