// The drawing tools on the real host: the library loaded from GrafDLLInt, a chart of one
// security laid out in the headless model, and the chart services answering the tools'
// callbacks. Placing with presses and releases, painting into display lists, hit testing,
// and the indicators' reference lines.
#include "charts/history/data_collection.h"
#include "charts/model/chart_builder.h"
#include "charts/model/drawing_services.h"
#include "charts/studies/studio_manager.h"
#include "plugin_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace velq {
namespace {

// One minute as a fraction of a day, so bar i sits at kT0 + i * kMinute; bar 10, for example, is
// at kT0 + 10 / 1440.
constexpr double kT0 = 45300; // first bar: a day number; bars one minute apart
constexpr double kMinute = 1.0 / 1440;

// The fixture loads both tool libraries into a program folder and adds one security study with 100
// one-minute bars. It recalculates the security, then builds the drawing services and the chart
// layout. Tests place drawings through services_ and read them back either as host parameters
// through Param or as display lists through Layer.
class DrawingTest : public ::testing::Test {
protected:
    // The level passed to the type manager decides which types are offered: at 100 the Fibonacci
    // arc, which requires 200, is missing while the trend and horizontal lines remain.
    explicit DrawingTest(int level = 999) {
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        folder_.Add(VELQ_DRAWTOOLS_SO, "GrafDLLInt", "libDrawTools.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), level);
        m_ = std::make_unique<TStudioManager>(*types_, false);
        // Five colours for the studies' lines.
        m_->Palette = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};
        sec_ = m_->AddStudy("SEC");
        sec_->Code = "11_TAALN";
        m_->Activate(*sec_);
        // p swings between about 40 and 60 over the 100 bars (bar 0: p = 50); each bar gets a
        // one-point band below and above p.
        col_.SetPeriod(2);
        for (int i = 0; i < 100; ++i) {
            const double p = 50 + 10 * std::sin(i * 0.1);
            col_.AddBar("11_TAALN", 1000, p, p, p - 1, p + 1, p, kT0 + i * kMinute);
        }
        // The security must be computed before the services and the chart model are built, because
        // the layout is built from the manager's current studies.
        m_->RecalcSecurity(*col_.FindSet("11_TAALN"), kRecalcFull);
        // The services keep references to m_ and model_. services_ is declared last, so it is
        // destroyed before both of them.
        services_ = std::make_unique<DrawingServices>(*m_, model_);
        Layout();
    }

    // A 1000 x 500 plot; x from the first bar to bar 100; every axis 0 .. 100.
    void Layout() {
        // Layout rebuilds the model from the manager, so tests call it again after studies or the
        // time mode change. Every axis is then forced to 0..100, so values map the same way on
        // each pane.
        BuildChartModel(*m_, model_, PriceStyle::Line);
        model_.SetPlot(PlotRect{0, 0, 1000, 500});
        // Bar 100 is the right edge, so the 100 minutes shown are spread across the 1000-pixel
        // width.
        model_.SetXRange(kT0, kT0 + 100 * kMinute);
        for (std::size_t i = 0; i < model_.AxisCount(); ++i) {
            model_.Axis(static_cast<int>(i)).min = 0;
            model_.Axis(static_cast<int>(i)).max = 100;
        }
    }

    // The axis is found by its title, "Axis" followed by the study's name. The result is -1 when
    // no axis carries that title.
    int Axis(const TStudio& s) const {
        for (std::size_t i = 0; i < model_.AxisCount(); ++i)
            if (model_.Axis(static_cast<int>(i)).title == "Axis" + s.Name())
                return static_cast<int>(i);
        return -1;
    }
    // Fractional bars are allowed; the pixel is rounded to the nearest whole one, as a mouse event
    // would carry it.
    int Px(double bar) const { return int(std::lround(model_.XToPixel(kT0 + bar * kMinute))); }
    // With no study given, the value is placed on the security's axis, which is where Drag and
    // NewDrawing press.
    int Py(double value, const TStudio* on = nullptr) const {
        return int(std::lround(model_.ValueToPixel(Axis(on ? *on : *sec_), value)));
    }
    // Host parameters are held as text, so numbers such as DataStart (a day number) are read back
    // with atof.
    double Param(const TStudio& s, const char* name) const {
        return std::atof(s.Host->FindParam(name)->Value);
    }

    // A study only becomes the drawing being placed once Activate accepts it. A refused
    // activation, such as a parallel line with no trend line to follow, returns null without
    // placing.
    TStudio* NewDrawing(const char* code) {
        TStudio* d = m_->AddStudy(code);
        EXPECT_NE(d, nullptr) << code;
        if (d == nullptr || !m_->Activate(*d))
            return nullptr;
        services_->BeginPlacing(d);
        return d;
    }
    // Press at one bar/value, drag, release at another.
    TStudio* Drag(const char* code, double b0, double v0, double b1, double v1) {
        TStudio* d = NewDrawing(code);
        if (d == nullptr)
            return nullptr;
        services_->MouseDown(Px(b0), Py(v0));
        services_->MouseUp(Px(b1), Py(v1));
        return d;
    }
    // Only placed drawings are painted here; one still being placed appears only in PaintOverlay.
    DisplayList Layer() {
        DisplayList out;
        services_->PaintLayer(out);
        return out;
    }
    // Keeps the shape items with one shape code. The tests read code 0 as lines with x0, y0, x1,
    // y1 in args, 1 as anchor marks and 5 as arcs.
    static std::vector<DisplayItem> Shapes(const DisplayList& list, int shape) {
        std::vector<DisplayItem> out;
        for (const DisplayItem& i : list)
            if (i.kind == DisplayItem::Kind::Shape && i.shape == shape)
                out.push_back(i);
        return out;
    }

    test::ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;
    std::unique_ptr<TStudioManager> m_;
    TStudio* sec_ = nullptr;
    TMyDataCollection col_;
    ChartModel model_;
    std::unique_ptr<DrawingServices> services_;
};

TEST_F(DrawingTest, RegistersTheFourTools) {
    struct Case {
        const char* code;
        const char* name;
        const char* line;
        int level;
        const char* mouse_down;
        const char* dist;
    };
    const Case cases[] = {
        {"TRD", "Trend Line", "LINEA", 100, "InsPointMouseDownTrendLine", "DistPointTrendLine"},
        {"TLP", "Parallel Trend Line", "LINEA", 100, "InsPointMouseDownParallelTL",
         "DistPointTrendLine"},
        {"FBA", "Fibonacci Arc", "ARCS", 200, "InsPointMouseDownTrendLine",
         "DistPointFibonacciArc"},
        {"HLN", "Horizontal line", "Linea", 100, "", "DistPointHorizLine"},
    };
    // gtest streams the message only when the check fails, so front() is reached only when
    // Messages() is not empty.
    EXPECT_TRUE(types_->Messages().empty()) << types_->Messages().front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto* t = dynamic_cast<const TTypeInteractiveStudio*>(types_->FindType(c.code));
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->Record.Name, c.name);
        EXPECT_STREQ(t->Record.Lines[0].LineName, c.line);
        EXPECT_EQ(t->Record.RequiredLevel, c.level);
        EXPECT_EQ(t->Record.DefaultOtherAxis, 1);
        EXPECT_STREQ(t->Extension.MouseDownName, c.mouse_down);
        EXPECT_STREQ(t->Extension.DistPointName, c.dist);
        EXPECT_NE(t->Draw, nullptr);
        EXPECT_NE(t->DistPoint, nullptr);
        // A tool has an insert-on-press handler exactly when it names one; the horizontal line
        // names none and is placed by the release alone.
        EXPECT_EQ(t->InsPointMouseDown != nullptr, c.mouse_down[0] != 0);
    }
    // Visual lists four modes separated by '-'. The default 3 picks the fourth one, "Retta",
    // counting from zero.
    const TRegParam& visual = types_->FindType("TLP")->Record.Params[1];
    EXPECT_STREQ(visual.ParamName, "Visual");
    EXPECT_STREQ(visual.Value, "3");
    EXPECT_STREQ(visual.Extra, "Segmento-Semiretta origine Sx-Semiretta origine Dx-Retta");
}

class LowLevelDrawingTest : public DrawingTest {
protected:
    // Level 100 is below the Fibonacci arc's required level of 200.
    LowLevelDrawingTest() : DrawingTest(100) {}
};

TEST_F(LowLevelDrawingTest, ALevel100AccountGetsNoFibonacciArc) {
    EXPECT_EQ(types_->FindType("FBA"), nullptr);
    EXPECT_NE(types_->FindType("TRD"), nullptr);
    EXPECT_NE(types_->FindType("HLN"), nullptr);
}

TEST_F(DrawingTest, TrendLinePlacedByPressDragAndRelease) {
    TStudio* trd = NewDrawing("TRD");
    ASSERT_NE(trd, nullptr);
    EXPECT_EQ(services_->Placing(), trd);
    // Nothing to draw until the press places it.
    DisplayList overlay;
    services_->PaintOverlay(overlay, Px(30), Py(40));
    EXPECT_TRUE(overlay.empty());

    services_->MouseDown(Px(10), Py(20));
    // The press fixes the first anchor and assigns the drawing to the pane of the study it is
    // placed on, the security "SEC1".
    EXPECT_EQ(trd->Placement(), "SEC1");
    EXPECT_EQ(services_->Placing(), trd);
    // Rubber band: the fixed and the moving anchor, and the line between them.
    services_->PaintOverlay(overlay, Px(30), Py(40));
    EXPECT_EQ(Shapes(overlay, 1).size(), 4u);
    ASSERT_EQ(Shapes(overlay, 0).size(), 1u);
    EXPECT_EQ(Layer().size(), 0u); // still being placed: not in the layer

    services_->MouseUp(Px(30), Py(40));
    EXPECT_EQ(services_->Placing(), nullptr);
    // Values are read back from whole-pixel positions, hence the 0.3 tolerance on ValueStart and
    // ValueEnd.
    EXPECT_NEAR(Param(*trd, "DataStart"), kT0 + 10 * kMinute, 1e-6);
    EXPECT_NEAR(Param(*trd, "ValueStart"), 20, 0.3);
    EXPECT_NEAR(Param(*trd, "DataEnd"), kT0 + 30 * kMinute, 1e-6);
    EXPECT_NEAR(Param(*trd, "ValueEnd"), 40, 0.3);

    const auto lines = Shapes(Layer(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args[0], Px(10));
    EXPECT_EQ(lines[0].args[1], Py(20));
    EXPECT_EQ(lines[0].args[2], Px(30));
    EXPECT_EQ(lines[0].args[3], Py(40));
    EXPECT_FALSE(lines[0].dotted);

    // Hit test: on the line it wins; far away nothing is picked.
    EXPECT_EQ(services_->DrawingAt(Px(20), Py(30), 3), trd);
    EXPECT_EQ(services_->DrawingAt(Px(80), Py(90), 3), nullptr);

    // "Retta": the same line reaches both edges of the pane.
    ASSERT_TRUE(m_->Host().SetParam(*trd->Host, "Visual", "3"));
    m_->Host().Recalc(*trd->Host, kRecalcReset);
    const auto full = Shapes(Layer(), 0);
    ASSERT_EQ(full.size(), 1u);
    // Extended to the full line, the left end reaches the first bar's pixel or beyond it.
    EXPECT_LE(std::min(full[0].args[0], full[0].args[2]), Px(0) + 1);
}

TEST_F(DrawingTest, EqualPointsDrawNothingAndNeverWinThePick) {
    TStudio* trd = Drag("TRD", 10, 20, 10, 20);
    ASSERT_NE(trd, nullptr);
    EXPECT_EQ(services_->Placing(), nullptr);
    EXPECT_TRUE(Shapes(Layer(), 0).empty());
    // A segment of no length has no distance at all, so even a 50-pixel tolerance picks nothing.
    EXPECT_EQ(services_->DrawingAt(Px(10), Py(20), 50), nullptr);
}

TEST_F(DrawingTest, SwitchingTheAxisKeepsTheDates) {
    TStudio* trd = Drag("TRD", 10, 20, 30, 40);
    ASSERT_NE(trd, nullptr);
    const double start = Param(*trd, "DataStart");
    // Point numbers replace dates on the x axis. The layout is rebuilt and the range reset to
    // 0..100, while DataStart keeps its day number.
    m_->Host().SetTimeIsDate(false);
    m_->RecalcSecurity(*col_.FindSet("11_TAALN"), kRecalcFull);
    m_->Host().Recalc(*trd->Host, kRecalcReset);
    Layout();
    model_.SetXRange(0, 100); // point numbers now
    const auto lines = Shapes(Layer(), 0);
    ASSERT_EQ(lines.size(), 1u);
    // Times go through the host rounded to 4 decimals of a day: within a pixel.
    EXPECT_NEAR(lines[0].args[0], model_.XToPixel(10), 1);
    EXPECT_NEAR(lines[0].args[2], model_.XToPixel(30), 1);
    EXPECT_EQ(Param(*trd, "DataStart"), start);
}

TEST_F(DrawingTest, ParallelLineFollowsTheNearestTrendLine) {
    // The trend line's midpoint is at bar 20, value 15. The cursor at value 30 lies 15 above it,
    // so the parallel keeps the slope and takes 10 + 15 = 25 and 20 + 15 = 35 as its ends.
    TStudio* trd = Drag("TRD", 10, 10, 30, 20);
    ASSERT_NE(trd, nullptr);
    TStudio* tlp = NewDrawing("TLP");
    ASSERT_NE(tlp, nullptr) << m_->Host().LastError()
                            << (m_->Host().Messages().empty() ? "" : m_->Host().Messages().back());
    // Before the press the cursor highlights the middle of the line it will follow.
    DisplayList overlay;
    services_->PaintOverlay(overlay, Px(20), Py(30));
    EXPECT_EQ(Shapes(overlay, 1).size(), 2u);
    services_->MouseDown(Px(20), Py(30));
    services_->MouseUp(Px(20), Py(30));
    EXPECT_EQ(services_->Placing(), nullptr);
    const double v0 = Param(*tlp, "ValueStart"), v1 = Param(*tlp, "ValueEnd");
    EXPECT_NEAR(v0, 25, 0.3);
    EXPECT_NEAR(v1, 35, 0.3);
    EXPECT_NEAR(Param(*tlp, "AngCoeff"), Param(*trd, "AngCoeff"), 1e-9);
    // "Retta" by default: it spans the pane.
    const auto lines = Shapes(Layer(), 0);
    // Two lines are painted: the trend line and its parallel.
    ASSERT_EQ(lines.size(), 2u);
}

TEST_F(DrawingTest, ParallelLineWithoutATrendLineIsRefused) {
    TStudio* tlp = m_->AddStudy("TLP");
    ASSERT_NE(tlp, nullptr);
    // Activation is refused, and the study is not kept under its name "TLP1".
    EXPECT_FALSE(m_->Activate(*tlp));
    EXPECT_EQ(m_->FindStudy("TLP1"), nullptr);
    ASSERT_FALSE(m_->Host().Messages().empty());
    EXPECT_NE(m_->Host().Messages().back().find("Impossibile tracciare la TrendLine parallela"),
              std::string::npos);
}

TEST_F(DrawingTest, FibonacciArcsAndTheirHitTest) {
    // A above B: the arcs lie above B.
    TStudio* fba = Drag("FBA", 20, 80, 40, 40);
    ASSERT_NE(fba, nullptr);
    const DisplayList layer = Layer();
    const auto arcs = Shapes(layer, 5);
    ASSERT_EQ(arcs.size(), 3u);
    const double ax = Px(20), ay = Py(80), bx = Px(40), by = Py(40);
    const double d = std::hypot(ax - bx, ay - by);
    const int radii[] = {int(std::lround(d * 0.382)), int(std::lround(d * 0.5)),
                         int(std::lround(d * 0.612))};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // args[0] and args[2] are the left and right of the arc's bounding box, so the box is as
        // wide as the diameter.
        EXPECT_EQ(arcs[k].args[2] - arcs[k].args[0], 2 * radii[k]);
        EXPECT_EQ(arcs[k].args[0] + radii[k], bx); // centred on B
        EXPECT_LE(arcs[k].args[5], by);            // from a radial above B...
        EXPECT_LE(arcs[k].args[7], by);            // ...to one above it
    }
    // Straight above B on the 50 % arc: distance 0; below B: no hit.
    EXPECT_EQ(services_->DrawingAt(int(bx), int(by) - radii[1], 0.5), fba);
    EXPECT_EQ(services_->DrawingAt(int(bx), int(by) + radii[1], 50), nullptr);
}

TEST_F(DrawingTest, HorizontalLineByOneClickAndNotAtTheAxisMaximum) {
    TStudio* hln = NewDrawing("HLN");
    ASSERT_NE(hln, nullptr);
    DisplayList overlay;
    // Before any click, the overlay already shows the line at the cursor's row.
    services_->PaintOverlay(overlay, Px(50), Py(60));
    ASSERT_EQ(Shapes(overlay, 0).size(), 1u);
    EXPECT_EQ(Shapes(overlay, 0)[0].args[1], Py(60));
    // A release alone places the line, since the tool has no press handler.
    services_->MouseUp(Px(50), Py(60));
    EXPECT_EQ(services_->Placing(), nullptr);
    EXPECT_NEAR(Param(*hln, "Valore"), 60, 0.3);
    ASSERT_EQ(Shapes(Layer(), 0).size(), 1u);
    // A point 2 pixels below the line is still within the 3-pixel tolerance.
    EXPECT_EQ(services_->DrawingAt(Px(5), Py(60) + 2, 3), hln);

    // A value equal to the axis maximum of 100 is not drawn.
    ASSERT_TRUE(m_->Host().SetParam(*hln->Host, "Valore", "100"));
    m_->Host().Recalc(*hln->Host, kRecalcReset);
    EXPECT_TRUE(Shapes(Layer(), 0).empty());
}

TEST_F(DrawingTest, RsiShowsTwoDottedReferenceLinesOnceOnly) {
    TStudio* rsi = m_->AddStudy("RSI");
    // Activating the RSI on the security's first line adds two horizontal-line studies as its
    // reference lines.
    ASSERT_TRUE(m_->LinkInput(*rsi, "BaseDati", "SEC1_Line_1", 1));
    m_->Activate(*rsi);
    auto references = [&] {
        std::vector<TStudio*> out;
        for (std::size_t i = 0; i < m_->StudyCount(); ++i)
            if (m_->StudyAt(i)->Host->type->Code() == "HLN")
                out.push_back(m_->StudyAt(i));
        return out;
    };
    ASSERT_EQ(references().size(), 2u);
    // The layout is rebuilt so the RSI gets its own axis before Py(…, rsi) is used.
    Layout();
    DisplayList layer = Layer();
    const auto lines = Shapes(layer, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].dotted);
    // The rows are sorted so the check does not depend on paint order. The 70 line sits on the
    // smaller row, higher up the pane than the 30 line.
    std::vector<int> rows{lines[0].args[1], lines[1].args[1]};
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows[0], Py(70, rsi));
    EXPECT_EQ(rows[1], Py(30, rsi));
    const bool labelled = std::any_of(layer.begin(), layer.end(), [](const DisplayItem& i) {
        return i.kind == DisplayItem::Kind::Text && i.text == "RSI top-line";
    });
    EXPECT_TRUE(labelled);

    // A new period recomputes the RSI from scratch: still two lines, not four.
    ASSERT_TRUE(m_->Host().SetParam(*rsi->Host, "Periodo", "9"));
    m_->Activate(*rsi);
    EXPECT_EQ(references().size(), 2u);
}

} // namespace
} // namespace velq
