// Drawing on a chart against velqsim: the chart of an equity (11_ALCOF; velqsim's universe
// has no 11_TAALN) gets an RSI (with its two
// reference lines), a trend line and a Fibonacci arc; it is saved, closed and reopened as
// it was; a new RSI period keeps two lines. An account of chart level 100 is not offered
// the Fibonacci arc.
#include "../e2e/main_window_fixture.h"
#include "charts/ui/form_grafico.h"
#include "plugin_fixture.h"
#include "shell/ui/form_velquote.h"
#include "velqsim_process.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

constexpr const char* kCode = "11_ALCOF";

// Builds the program folder once per process, holding both plugins under their folder names and
// the factory template as modelli/GrDefault.chd. The static flag matters because
// std::filesystem::copy_file with default options fails when the destination already exists, so a
// second test must not copy again.
test::ProgramFolder& Program() {
    static test::ProgramFolder program;
    static bool ready = false;
    if (!ready) {
        program.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        program.Add(VELQ_DRAWTOOLS_SO, "GrafDLLInt", "libDrawTools.so");
        std::filesystem::create_directories(program.Path() / "modelli");
        std::filesystem::copy_file(VELQ_FACTORY_TEMPLATE,
                                   program.Path() / "modelli" / "GrDefault.chd");
        ready = true;
    }
    return program;
}

// Study names in manager order; comparing the lists before and after reopening checks that the
// order survives the save as well as the set.
std::vector<std::string> Names(TFormGrafico& chart) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < chart.Manager().StudyCount(); ++i)
        out.push_back(chart.Manager().StudyAt(i)->Name());
    return out;
}

// Counts the studies whose host type has this code; the tests use it with "HLN" to count the RSI's
// reference lines.
int Count(TFormGrafico& chart, const char* code) {
    int n = 0;
    for (std::size_t i = 0; i < chart.Manager().StudyCount(); ++i)
        n += chart.Manager().StudyAt(i)->Host->type->Code() == code;
    return n;
}

// The buttons-held state is LeftButton only for the press and NoButton for the release, as a real
// release reports it. sendEvent delivers the event synchronously, so the drawing has reacted by
// the time this returns.
void Press(TFormGrafico& chart, QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, chart.Canvas()->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(chart.Canvas(), &e);
}

// Draws `code` from (fx0, fy0) to (fx1, fy1), fractions of the plot.
void Draw(TFormGrafico& chart, const char* code, double fx0, double fy0, double fx1, double fy1) {
    // The tool must start, and after one press and one release nothing may still be placing, so
    // the pair must complete the drawing. For example, with plot left 50 and width 600, fx0 = 0.2
    // presses at x = 50 + 600 * 0.2 = 170.
    ASSERT_NE(chart.StartDrawing(code), nullptr) << code;
    const PlotRect& p = chart.Model().Plot();
    Press(chart, QEvent::MouseButtonPress, {p.left + p.width * fx0, p.top + p.height * fy0});
    Press(chart, QEvent::MouseButtonRelease, {p.left + p.width * fx1, p.top + p.height * fy1});
    ASSERT_EQ(chart.Drawings().Placing(), nullptr) << code;
}

// The drawings layer painted into a fresh display list, so counts come only from drawings and not
// from the price plot.
DisplayList Layer(TFormGrafico& chart) {
    DisplayList list;
    chart.Drawings().PaintLayer(list);
    return list;
}

// Counts shape items of the given shape number and ignores every other item kind.
int Shapes(const DisplayList& list, int shape) {
    int n = 0;
    for (const DisplayItem& i : list)
        n += i.kind == DisplayItem::Kind::Shape && i.shape == shape;
    return n;
}

TEST(DrawingEndToEnd, DrawSaveCloseAndReopen) {
    GuiApp();
    VelqsimProcess sim;
    ASSERT_TRUE(sim.Ready());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    TFormVelquote::Options o;
    std::string why;
    ASSERT_TRUE(DemoOptions(dir.path(), Program().Path().string() + "/", o, why)) << why;
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(SpinUntil([&] { return form.Session().StartupDone(); }, 20000));

    QPointer<TFormGrafico> chart = form.Charts().Open(kCode, "Alcofer Energia");
    ASSERT_FALSE(chart.isNull());
    // A completion means the history has arrived; more than 10 bars gives the drawings room on the
    // plot.
    ASSERT_TRUE(SpinUntil([&] { return chart->Completions() > 0; }, 20000));
    ASSERT_GT(chart->Histories().Main().FindSet(kCode)->Count(), 10u);
    // The chart must already have a file path, or SaveChart would have nowhere to write.
    EXPECT_FALSE(chart->ChartFile().empty());

    ASSERT_NE(chart->AddStudy("RSI"), nullptr);
    // Adding the RSI also adds its two reference-line studies.
    EXPECT_EQ(Count(*chart, "HLN"), 2);
    // Each open pairs this code with the same display name, so the reopen in the first test looks
    // up the window it just closed.
    Draw(*chart, "TRD", 0.2, 0.5, 0.7, 0.3);
    Draw(*chart, "FBA", 0.5, 0.1, 0.6, 0.4);
    const DisplayList before = Layer(*chart);
    EXPECT_EQ(Shapes(before, 0), 3); // the trend line and the two reference lines
    EXPECT_EQ(Shapes(before, 5), 3); // three arcs
    const std::vector<std::string> names = Names(*chart);
    ASSERT_TRUE(chart->SaveChart());
    chart->close();
    // The closed window deletes itself; the QPointer turns null once that has happened.
    ASSERT_TRUE(SpinUntil([&] { return chart.isNull(); }, 5000));

    chart = form.Charts().Open(kCode, "Alcofer Energia");
    ASSERT_FALSE(chart.isNull());
    ASSERT_TRUE(SpinUntil([&] { return chart->Completions() > 0; }, 20000));
    EXPECT_EQ(Names(*chart), names);
    EXPECT_EQ(Count(*chart, "HLN"), 2);
    const DisplayList after = Layer(*chart);
    EXPECT_EQ(Shapes(after, 0), 3);
    EXPECT_EQ(Shapes(after, 5), 3);
    // Loading the saved chart must not mark it as changed.
    EXPECT_FALSE(chart->Changed());

    // Another period recomputes the RSI from scratch: still its two lines.
    TStudio* rsi = chart->Manager().FindStudy("RSI1");
    ASSERT_NE(rsi, nullptr);
    // The period is set through the host and then Activate recomputes. The count staying at 2
    // shows the recompute replaces the reference lines rather than adding new ones.
    ASSERT_TRUE(chart->Manager().Host().SetParam(*rsi->Host, "Periodo", "9"));
    chart->Manager().Activate(*rsi);
    EXPECT_EQ(Count(*chart, "HLN"), 2);
    EXPECT_EQ(Shapes(Layer(*chart), 0), 3);
    // Closes the main window without asking, which also closes the chart window.
    form.RequestRestart();
}

TEST(DrawingEndToEnd, ALevel100AccountIsNotOfferedTheFibonacciArc) {
    GuiApp();
    QTemporaryDir dir;
    QFile config(dir.path() + "/velqsim.ini");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The account's chart level 100 is the only thing that differs from a normal demo login; the
    // other parameters just let the session start.
    config.write("[Account base]\nUser=base\nDomain=VLQ\nPassword=base\n"
                 "Param._AppName=Velquote\nParam._Pull=0\nParam._ASL=100\nParam._LL=1000\n"
                 "Param._ITL=5000\nParam._QZSId=VLQSIM\nParam._GrLevel=100\n");
    config.close();
    VelqsimProcess sim({"--config", dir.path() + "/velqsim.ini"});
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(WriteSimSettings(dir.path(), sim.AccessPort()));
    TFormVelquote::Options o;
    // The forced account logs in as the configured user, and the keyring is left out so no stored
    // credentials take its place.
    o.command_line = ParseCommandLine(
        {"/ForcedAccount=base@VLQ:base", "/Settings=" + dir.path().toStdString()},
        Program().Path().string() + "/");
    o.use_keyring = false;
    std::string why;
    ASSERT_TRUE(ResolveFolders(o.command_line, Program().Path().string() + "/", o.folders, why))
        << why;
    TFormVelquote form(std::move(o));
    form.Start();
    ASSERT_TRUE(SpinUntil([&] { return form.Session().StartupDone(); }, 20000));
    QPointer<TFormGrafico> chart = form.Charts().Open(kCode, "Alcofer Energia");
    ASSERT_FALSE(chart.isNull());
    QStringList tools;
    for (QAction* a : chart->DrawMenu()->actions())
        tools << a->text();
    // The whole menu must be exactly these three tools in this order, so the arc is missing and no
    // other tool is offered either.
    EXPECT_EQ(tools, (QStringList{"Trend Line", "Parallel Trend Line", "Horizontal line"}));
    form.RequestRestart();
}

} // namespace
} // namespace velq::testing
