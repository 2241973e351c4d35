// The pointer over a chart window (offscreen, no service): a right click on the price line
// opens the security's study menu, on empty plot the general menu; a click without moving
// shows the values hint and a zoom drag does not; pane borders follow a drag; deletion asks
// first; the axis modes change the title and the x values.
#include "../e2e/gui_app.h"
#include "charts/model/chart_builder.h"
#include "charts/ui/form_grafico.h"
#include "plugin_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

constexpr const char* kCode = "11_TEST";
constexpr double kDay = 45300; // the bars' day, an OLE date

// A chart of 200 one-minute bars whose close is always 100 (a flat price line in the upper
// pane) with volume in the lower pane.
struct Chart {
    explicit Chart(bool advanced) : types((GuiApp(), Folder()), 999) {
        TGrafInterface iface;
        iface.Code = kCode;
        iface.Description = "TEST SPA";
        iface.Types = &types;
        iface.Advanced = advanced;
        iface.Period = 2;
        iface.Today = [] { return kDay + 0.9; };
        iface.Ask = [this](const std::string& q, std::function<void(bool)> reply) {
            questions.push_back(q);
            reply(answer);
        };
        form = std::make_unique<TFormGrafico>(iface);
        form->resize(900, 600);
        form->show();
        QApplication::processEvents();
        for (int i = 0; i < 200; ++i)
            form->Histories().Main().AddBar(kCode, 1000 + i % 7 * 100, 100, 100, 99, 101, 100,
                                            kDay + 0.4 + i / 1440.0);
        form->Manager().RecalcSecurity(*form->Histories().Main().FindSet(kCode), kRecalcReset);
        form->Model().InvalidateCaches();
        form->SetPriceStyle(PriceStyle::Line); // lays the model out again
        QApplication::processEvents();
    }
    static const std::filesystem::path& Folder() {
        static test::ProgramFolder folder;
        static bool added = false;
        if (!added)
            folder.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        added = true;
        return folder.Path();
    }
    // The canvas point on the price line, in the middle of the plot.
    QPointF OnPriceLine() {
        ChartModel& m = form->Model();
        for (std::size_t i = 0; i < m.SeriesCount(); ++i)
            if (m.Series(static_cast<int>(i)).name == "SEC1_Line_1")
                return {m.Plot().left + m.Plot().width / 2,
                        m.ValueToPixel(m.Series(static_cast<int>(i)).axis, 100)};
        ADD_FAILURE() << "no price line";
        return {};
    }
    // An empty point of the price pane, well above the line.
    QPointF EmptyPlot() {
        const QPointF on = OnPriceLine();
        return {on.x() - 40, form->Model().Plot().top + 20};
    }
    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent e(type, at, form->Canvas()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(form->Canvas(), &e);
    }
    void Click(QPointF at, Qt::MouseButton button) {
        Send(QEvent::MouseButtonPress, at, button);
        Send(QEvent::MouseButtonRelease, at, button);
    }
    QAction* Entry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    TTypeManager types;
    std::unique_ptr<TFormGrafico> form;
    std::vector<std::string> questions;
    bool answer = false;
};

TEST(ChartPointer, RightClickOnThePriceLineOpensTheStudyMenu) {
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "advanced" : "basic");
        Chart c(advanced);
        c.Click(c.OnPriceLine(), Qt::RightButton);
        ASSERT_NE(c.form->SelectedStudy(), nullptr);
        EXPECT_EQ(c.form->SelectedStudy()->Name(), "SEC1");
        EXPECT_TRUE(c.form->StudyMenu()->isVisible());
        EXPECT_FALSE(c.form->ChartMenu()->isVisible());
        EXPECT_EQ(c.form->Model().Series(c.form->SelectedSeries()).pen_width, 2);
        QMenu* menu = c.form->StudyMenu();
        QAction* remove = c.Entry(menu, QStringLiteral("&Elimina"));
        QAction* title = c.Entry(menu, QStringLiteral("TEST SPA"));
        ASSERT_NE(remove, nullptr);
        EXPECT_NE(title, nullptr);
        EXPECT_NE(c.Entry(menu, QStringLiteral("Nascondi studio")), nullptr);
        EXPECT_NE(c.Entry(menu, QStringLiteral("&Visualizza/Nascondi dati")), nullptr);
        // A security may be deleted only in advanced mode.
        EXPECT_EQ(remove->isEnabled(), advanced);
        menu->hide();

        // The next press elsewhere drops the selection and its highlight.
        c.Click(c.EmptyPlot(), Qt::RightButton);
        EXPECT_EQ(c.form->SelectedStudy(), nullptr);
        EXPECT_TRUE(c.form->ChartMenu()->isVisible());
        EXPECT_NE(c.Entry(c.form->ChartMenu(), QStringLiteral("&Annulla zoom")), nullptr);
        for (std::size_t i = 0; i < c.form->Model().SeriesCount(); ++i)
            EXPECT_EQ(c.form->Model().Series(static_cast<int>(i)).pen_width, 1);
        c.form->ChartMenu()->hide();
    }
}

TEST(ChartPointer, ClickShowsTheValuesHintAndAZoomDragDoesNot) {
    Chart c(false);
    QLabel* hint = c.form->HintWindow();
    const QPointF at = c.EmptyPlot();
    c.Click(at, Qt::LeftButton);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("TEST SPA"))) << hint->text().toStdString();
    EXPECT_TRUE(hint->text().contains(QStringLiteral(": 100"))) << hint->text().toStdString();
    EXPECT_FALSE(c.form->Zoomed());

    // The next press hides it; a drag zooms and shows no hint.
    c.Send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_FALSE(hint->isVisible());
    const QPointF to(at.x() + 200, at.y());
    QMouseEvent move(QEvent::MouseMove, to, c.form->Canvas()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.form->Canvas(), &move);
    c.Send(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(c.form->Zoomed());

    // A press on a series selects it instead: no hint at the release.
    c.Click(c.OnPriceLine(), Qt::LeftButton);
    EXPECT_NE(c.form->SelectedStudy(), nullptr);
    EXPECT_FALSE(hint->isVisible());
}

TEST(ChartPointer, PaneBorderFollowsADragRightOfThePlot) {
    Chart c(false);
    const std::vector<TStudio*> panes = c.form->Manager().PaneOwners();
    ASSERT_EQ(panes.size(), 2u);
    const PlotRect plot = c.form->Model().Plot();
    const double border = plot.top + plot.height * panes[0]->PaneEnd / 100;
    const double right = plot.Right() + 10;
    c.Send(QEvent::MouseButtonPress, {right, border + 2}, Qt::LeftButton);
    ASSERT_EQ(c.form->Canvas()->ResizedPane(), 0);
    auto drag_to = [&](double y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(right, y), QPointF(right, y), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.form->Canvas(), &move);
    };
    drag_to(plot.top + plot.height * 0.5);
    EXPECT_NEAR(panes[0]->PaneEnd, 50, 0.01);
    EXPECT_NEAR(panes[1]->PaneStart, 50, 0.01);
    EXPECT_EQ(panes[1]->PaneEnd, 100);
    drag_to(plot.Bottom() - 2); // within five pixels of the lower pane's end: refused
    EXPECT_NEAR(panes[0]->PaneEnd, 50, 0.01);
    c.Send(QEvent::MouseButtonRelease, {right, plot.Bottom() - 2}, Qt::LeftButton);
    EXPECT_EQ(c.form->Canvas()->ResizedPane(), -1);
    EXPECT_FALSE(c.form->Zoomed());
}

TEST(ChartPointer, DeletionAsksAndKeepsTheStudyOnNo) {
    Chart c(false);
    TStudio* macd = c.form->AddStudy("MAC");
    ASSERT_NE(macd, nullptr);
    const std::string name = macd->Name();
    EXPECT_FALSE(c.form->DeleteStudy(c.form->Manager().FindStudy("SEC1"))); // not here
    EXPECT_TRUE(c.questions.empty());
    c.answer = false;
    EXPECT_FALSE(c.form->DeleteStudy(macd));
    ASSERT_EQ(c.questions.size(), 1u);
    EXPECT_EQ(c.questions[0].rfind("Si conferma l'eliminazione dello studio \"", 0), 0u);
    EXPECT_NE(c.form->Manager().FindStudy(name), nullptr);
    c.answer = true;
    EXPECT_TRUE(c.form->DeleteStudy(macd));
    EXPECT_EQ(c.form->Manager().FindStudy(name), nullptr);
}

TEST(ChartPointer, AxisModesChangeTitleAndXValues) {
    Chart c(false);
    EXPECT_TRUE(c.form->Title().endsWith(QStringLiteral(" - No Gap")));
    const HostSeries& price = *c.form->Manager().FindStudy("SEC1")->Lines[0].Series;
    ASSERT_EQ(price.Count(), 200u);
    EXPECT_EQ(price.x.back(), 199);
    c.form->SetTimeProportional(true);
    EXPECT_TRUE(c.form->Title().endsWith(QStringLiteral(" - Proporzionale")));
    ASSERT_EQ(price.Count(), 200u);
    EXPECT_NEAR(price.x.back(), kDay + 0.4 + 199 / 1440.0, 1e-6);
    EXPECT_GT(c.form->Model().XMin(), kDay);
    c.form->SetTimeProportional(false);
    EXPECT_EQ(price.x.back(), 199);
}

// Point and figure is offered in advanced mode only; its columns come from the security
// study through the host callbacks and are drawn as green X and red O symbols.
TEST(ChartPointer, PointAndFigureRepresentation) {
    Chart basic(false);
    for (QAction* a : basic.form->findChildren<QAction*>())
        EXPECT_NE(a->text(), QStringLiteral("&Point and Figure"));

    Chart c(true);
    // Prices that rise and fall by several boxes.
    TMyDataSet& set = *c.form->Histories().Main().FindSet(kCode);
    for (int i = 0; i < 200; ++i) {
        const double p = 100 + 45 * std::sin(i / 10.0); // swings of many boxes
        c.form->Histories().Main().AddBar(set, 1000, p, p, p - 0.2, p + 0.2, p,
                                          kDay + 0.6 + i / 1440.0);
    }
    c.form->Manager().RecalcSecurity(set, kRecalcReset);
    c.form->Model().InvalidateCaches();
    c.form->SetPriceStyle(PriceStyle::PointFigure);
    int pf = -1;
    for (std::size_t i = 0; i < c.form->Model().SeriesCount(); ++i)
        if (c.form->Model().Series(static_cast<int>(i)).kind == SeriesKind::PointFigure)
            pf = static_cast<int>(i);
    ASSERT_GE(pf, 0);
    const HostSeries& columns = *c.form->Model().Series(pf).source;
    ASSERT_GT(columns.Columns().size(), 2u);
    EXPECT_DOUBLE_EQ(c.form->Model().X2Max(), static_cast<double>(columns.Columns().size()) + 1);
    const QImage image = c.form->RenderImage(QSize(800, 600));
    int green = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            green += px.green() > 100 && px.red() < 60 && px.blue() < 60 ? 1 : 0;
            red += px.red() > 200 && px.green() < 60 && px.blue() < 60 ? 1 : 0;
        }
    EXPECT_GT(green, 50);
    EXPECT_GT(red, 50);
    // The hint describes the column under the pointer.
    const double col_px = c.form->Model().SecondXToPixel(1);
    EXPECT_TRUE(
        c.form->HintTextAt(QPointF(col_px, 100)).contains(QStringLiteral("Point and Figure")));
}

} // namespace
} // namespace velq::testing
