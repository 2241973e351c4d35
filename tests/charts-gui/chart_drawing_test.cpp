// Drawing on a chart window (offscreen, no service): each tool from the "&Traccia ..." menu
// placed with the mouse, the rubber band painted while placing, Esc and the right button
// dropping the drawing, no zoom while placing, and a drawing picked and deleted.
#include "../e2e/gui_app.h"
#include "charts/model/chart_builder.h"
#include "charts/ui/form_grafico.h"
#include "charts/ui/study_properties.h"
#include "plugin_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

constexpr const char* kCode = "11_TEST";
// OLE serial of the bars' day; the form's Today is this day plus 0.9, so every bar falls on today.
constexpr double kDay = 45300;

// 200 one-minute bars rising from 90 to 110, volume below.
struct Chart {
    // The comma expression calls GuiApp() before Folder(), and only Folder()'s path reaches the
    // type manager.
    Chart() : types((GuiApp(), Folder()), 999) {
        TGrafInterface iface;
        iface.Code = kCode;
        iface.Description = "TEST SPA";
        iface.Types = &types;
        iface.Period = 2;
        iface.Today = [] { return kDay + 0.9; };
        // Each question is recorded and answered yes at once, so a delete goes through and a test
        // can count the questions.
        iface.Ask = [this](const std::string& q, std::function<void(bool)> reply) {
            questions.push_back(q);
            reply(true);
        };
        form = std::make_unique<TFormGrafico>(iface);
        form->resize(900, 600);
        form->show();
        QApplication::processEvents();
        // Bar i closes at 90 + 0.1 i, from 90 up to 109.9, one minute (1/1440 of a day) after the
        // previous bar from 0.4 of the day on; low and high lie half a point either side.
        for (int i = 0; i < 200; ++i) {
            const double p = 90 + i * 0.1;
            form->Histories().Main().AddBar(kCode, 1000, p, p, p - 0.5, p + 0.5, p,
                                            kDay + 0.4 + i / 1440.0);
        }
        // Once the bars are in, the security is recalculated and the model's caches are dropped
        // before painting; the line style gives the SEC1_Line_1 series that At looks for.
        form->Manager().RecalcSecurity(*form->Histories().Main().FindSet(kCode), kRecalcReset);
        form->Model().InvalidateCaches();
        form->SetPriceStyle(PriceStyle::Line);
        QApplication::processEvents();
    }
    // The folder is static and the plug-ins are added on the first call only, so every Chart
    // shares one folder.
    static const std::filesystem::path& Folder() {
        static test::ProgramFolder folder;
        static bool added = false;
        if (!added) {
            folder.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
            folder.Add(VELQ_DRAWTOOLS_SO, "GrafDLLInt", "libDrawTools.so");
        }
        added = true;
        return folder.Path();
    }
    // A point of the price pane: fraction fx of the plot's width, value v.
    QPointF At(double fx, double v) {
        ChartModel& m = form->Model();
        // x is the plot's left edge plus the fraction of its width, rounded; y is v mapped on the
        // price line's own axis, also rounded; fx 0.5 with v 100 gives the plot's middle column at
        // the height of 100.
        for (std::size_t i = 0; i < m.SeriesCount(); ++i)
            if (m.Series(static_cast<int>(i)).name == "SEC1_Line_1")
                return {std::round(m.Plot().left + m.Plot().width * fx),
                        std::round(m.ValueToPixel(m.Series(static_cast<int>(i)).axis, v))};
        ADD_FAILURE() << "no price line";
        return {};
    }
    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button) {
        // Press and move carry the button as held and a release holds none; a move names no button
        // of its own, as Qt mouse moves do.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress || type == QEvent::MouseMove ? button : Qt::NoButton;
        QMouseEvent e(type, at, form->Canvas()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        // sendEvent delivers at once, so the effect is there when Send returns.
        QApplication::sendEvent(form->Canvas(), &e);
    }
    // Press at a, move to b, release at b.
    void Drag(QPointF a, QPointF b, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonPress, a, button);
        Send(QEvent::MouseMove, b, button);
        // Lets queued work run between the move and the release, as it would between real events.
        QApplication::processEvents();
        Send(QEvent::MouseButtonRelease, b, button);
        QApplication::processEvents();
    }
    void Key(int key) {
        // Keys go to the form window, not to the canvas.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &press);
    }
    TStudio* Choose(const char* code) {
        // The action is looked up by the object name "MnuTraccia" plus the type code, first among
        // the menu's children and then among its actions.
        QAction* a = form->DrawMenu()->findChild<QAction*>(QStringLiteral("MnuTraccia") +
                                                           QString::fromLatin1(code));
        if (a == nullptr)
            for (QAction* each : form->DrawMenu()->actions())
                if (each->objectName() == QStringLiteral("MnuTraccia") + QString::fromLatin1(code))
                    a = each;
        EXPECT_NE(a, nullptr) << code;
        if (a == nullptr)
            return nullptr;
        // Triggering starts placing; the result is the study being placed, or null when the form
        // refused the tool.
        a->trigger();
        return form->Drawings().Placing();
    }
    // Pixel row of value v on the price axis.
    int Pixel(double v) { return int(At(0, v).y()); }

    TTypeManager types;
    std::unique_ptr<TFormGrafico> form;
    std::vector<std::string> questions;
};

double Param(const TStudio& s, const char* name) {
    // A parameter's text read as a number with atof.
    return std::atof(s.Host->FindParam(name)->Value);
}

TEST(ChartDrawing, MenuOffersEveryTool) {
    Chart c;
    QStringList names;
    for (QAction* a : c.form->DrawMenu()->actions())
        names << a->text();
    // The menu holds exactly these four tools, in this order.
    EXPECT_EQ(names, (QStringList{"Trend Line", "Parallel Trend Line", "Fibonacci Arc",
                                  "Horizontal line"}));
}

TEST(ChartDrawing, EachToolIsPlacedWithTheMouse) {
    Chart c;
    // Trend line: press, drag, release; the chart does not zoom meanwhile.
    TStudio* trd = c.Choose("TRD");
    ASSERT_NE(trd, nullptr);
    // Trend from 95 at a fifth of the width to 105 at three fifths.
    c.Drag(c.At(0.2, 95), c.At(0.6, 105));
    EXPECT_EQ(c.form->Drawings().Placing(), nullptr);
    EXPECT_FALSE(c.form->Zoomed());
    EXPECT_EQ(trd->Placement(), "SEC1");
    EXPECT_NEAR(Param(*trd, "ValueStart"), 95, 0.2);
    EXPECT_NEAR(Param(*trd, "ValueEnd"), 105, 0.2);

    // Parallel line through a point above the trend line.
    TStudio* tlp = c.Choose("TLP");
    ASSERT_NE(tlp, nullptr);
    // A click without movement is enough for a one-point tool.
    c.Drag(c.At(0.4, 106), c.At(0.4, 106));
    EXPECT_EQ(c.form->Drawings().Placing(), nullptr);
    // The parallel copies the trend's slope and, placed above it, starts higher.
    EXPECT_NEAR(Param(*tlp, "AngCoeff"), Param(*trd, "AngCoeff"), 1e-9);
    EXPECT_GT(Param(*tlp, "ValueStart"), Param(*trd, "ValueStart"));

    // Fibonacci arc and horizontal line.
    TStudio* fba = c.Choose("FBA");
    ASSERT_NE(fba, nullptr);
    c.Drag(c.At(0.7, 108), c.At(0.8, 100));
    EXPECT_EQ(c.form->Drawings().Placing(), nullptr);
    EXPECT_NEAR(Param(*fba, "ValueEnd"), 100, 0.2);
    TStudio* hln = c.Choose("HLN");
    ASSERT_NE(hln, nullptr);
    c.Drag(c.At(0.5, 102), c.At(0.5, 102));
    EXPECT_EQ(c.form->Drawings().Placing(), nullptr);
    EXPECT_NEAR(Param(*hln, "Valore"), 102, 0.2);

    // All four are on the layer: a press on the horizontal line picks it, Delete removes it.
    const QPointF on_line = c.At(0.9, 102);
    // A click at 0.9 of the width, far from where the line was placed at 0.5, still hits the
    // horizontal line.
    c.Drag(on_line, on_line);
    ASSERT_EQ(c.form->SelectedDrawing(), hln);
    // Delete asks once, Ask answers yes, and HLN1 is removed while the other three drawings
    // remain.
    c.Key(Qt::Key_Delete);
    EXPECT_EQ(c.form->Manager().FindStudy("HLN1"), nullptr);
    EXPECT_EQ(c.questions.size(), 1u);
    for (const char* name : {"TRD1", "TLP1", "FBA1"})
        EXPECT_NE(c.form->Manager().FindStudy(name), nullptr) << name;
}

TEST(ChartDrawing, EscapeAndTheRightButtonDropTheDrawing) {
    Chart c;
    ASSERT_NE(c.Choose("TRD"), nullptr);
    c.Send(QEvent::MouseButtonPress, c.At(0.2, 95), Qt::LeftButton);
    c.Send(QEvent::MouseMove, c.At(0.5, 100), Qt::LeftButton);
    // Esc during the drag drops the drawing; the later release must not turn into a zoom.
    c.Key(Qt::Key_Escape);
    EXPECT_EQ(c.form->Drawings().Placing(), nullptr);
    EXPECT_EQ(c.form->Manager().FindStudy("TRD1"), nullptr);
    c.Send(QEvent::MouseButtonRelease, c.At(0.5, 100), Qt::LeftButton);
    EXPECT_FALSE(c.form->Zoomed());

    ASSERT_NE(c.Choose("HLN"), nullptr);
    // A right-button drag while placing drops the drawing instead of opening the chart's menu.
    c.Drag(c.At(0.5, 100), c.At(0.5, 100), Qt::RightButton);
    EXPECT_EQ(c.form->Drawings().Placing(), nullptr);
    EXPECT_EQ(c.form->Manager().FindStudy("HLN1"), nullptr);
    EXPECT_FALSE(c.form->ChartMenu()->isVisible()); // the click went to the drawing
}

TEST(ChartDrawing, ParallelLineWithoutTrendLineIsRefusedWithItsMessage) {
    Chart c;
    // With no trend line on the chart the parallel tool is refused: no study is made and the
    // StudyMessage widget is shown.
    EXPECT_EQ(c.Choose("TLP"), nullptr);
    EXPECT_EQ(c.form->Manager().FindStudy("TLP1"), nullptr);
    auto* box = c.form->findChild<QWidget*>(QStringLiteral("StudyMessage"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
}

TEST(ChartDrawing, RubberBandPaintedOverTheCachedLayer) {
    Chart c;
    ASSERT_NE(c.Choose("TRD"), nullptr);
    c.Send(QEvent::MouseButtonPress, c.At(0.2, 95), Qt::LeftButton);
    QApplication::processEvents();
    // Render count of the cached series layer once the press has been handled.
    const int renders = c.form->Canvas()->LayerRenders();
    for (int k = 1; k <= 5; ++k) {
        c.Send(QEvent::MouseMove, c.At(0.2 + 0.1 * k, 95 + k), Qt::LeftButton);
        // repaint paints at once, so each of the five moves is drawn before the count is compared.
        c.form->Canvas()->repaint();
    }
    // The overlay moved five times; the series layer was not drawn again.
    EXPECT_EQ(c.form->Canvas()->LayerRenders(), renders);
    // The release ends the placing.
    c.Send(QEvent::MouseButtonRelease, c.At(0.7, 100), Qt::LeftButton);
}

TEST(ChartDrawing, PropertyEditorOffersTheEditorOfEachTypeAndApplies) {
    Chart c;
    // Adding the RSI first also adds its two reference lines, HLN1 and HLN2.
    TStudio* rsi = c.form->AddStudy("RSI");
    ASSERT_NE(rsi, nullptr);
    TStudio* trd = c.Choose("TRD");
    ASSERT_NE(trd, nullptr);
    c.Drag(c.At(0.2, 95), c.At(0.6, 105));

    StudyPropertiesDialog* d = c.form->OpenProperties(trd);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    // The dialog blocks only its own chart window.
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    auto* link = qobject_cast<QComboBox*>(d->Editor("Collegamento"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->itemText(0), QStringLiteral("Nessuno"));
    EXPECT_EQ(link->currentIndex(), 0);
    auto* visual = qobject_cast<QComboBox*>(d->Editor("Visual"));
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->count(), 4);
    auto* descr = qobject_cast<QLineEdit*>(d->Editor("Descr"));
    ASSERT_NE(descr, nullptr);
    EXPECT_EQ(descr->maxLength(), 49);
    auto* start = qobject_cast<QDateTimeEdit*>(d->Editor("DataStart"));
    ASSERT_NE(start, nullptr);
    auto* unset = d->findChild<QCheckBox*>(QStringLiteral("ParamDataStartNonImpostata"));
    ASSERT_NE(unset, nullptr);
    EXPECT_FALSE(unset->isChecked());
    EXPECT_NE(qobject_cast<QDoubleSpinBox*>(d->Editor("ValueStart")), nullptr);
    EXPECT_EQ(d->Editor("AngCoeff"), nullptr); // hidden
    EXPECT_EQ(d->Editor("Parallel"), nullptr);

    // OK: the new values reach the drawing, which is recomputed.
    descr->setText(QStringLiteral("resistenza"));
    visual->setCurrentIndex(3);
    // Apply writes the editors' values into the parameters and returns true; the Visual index 3 is
    // stored as "3".
    ASSERT_TRUE(d->Apply());
    EXPECT_STREQ(trd->Host->FindParam("Descr")->Value, "resistenza");
    EXPECT_STREQ(trd->Host->FindParam("Visual")->Value, "3");
    EXPECT_TRUE(c.form->Changed());
    d->close();

    StudyPropertiesDialog* r = c.form->OpenProperties(rsi);
    auto* period = qobject_cast<QSpinBox*>(r->Editor("Periodo"));
    ASSERT_NE(period, nullptr);
    EXPECT_GT(period->maximum(), period->minimum());
    auto* source = qobject_cast<QComboBox*>(r->Editor("BaseDati"));
    ASSERT_NE(source, nullptr);
    EXPECT_GE(source->findText(QStringLiteral("SEC1_Line_1")), 0);
    EXPECT_EQ(source->currentText(), QStringLiteral("SEC1_Line_1"));
    EXPECT_NE(r->findChild<QComboBox*>(QStringLiteral("ParamBaseDatiCampo")), nullptr);
    period->setValue(9);
    ASSERT_TRUE(r->Apply());
    EXPECT_STREQ(c.form->Manager().FindStudy("RSI1")->Host->FindParam("Periodo")->Value, "9");
    int references = 0;
    for (std::size_t i = 0; i < c.form->Manager().StudyCount(); ++i)
        references += c.form->Manager().StudyAt(i)->Host->type->Code() == "HLN";
    EXPECT_EQ(references, 2); // replaced, not added again
    r->close();

    // A horizontal line: its value and the study it is placed on.
    TStudio* hln = c.Choose("HLN");
    // This horizontal line becomes HLN3, since the RSI's two lines hold HLN1 and HLN2.
    c.Drag(c.At(0.5, 100), c.At(0.5, 100));
    StudyPropertiesDialog* h = c.form->OpenProperties(hln);
    auto* place = qobject_cast<QComboBox*>(h->Editor("Collocazione"));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->currentText(), QStringLiteral("SEC1"));
    auto* value = qobject_cast<QDoubleSpinBox*>(h->Editor("Valore"));
    ASSERT_NE(value, nullptr);
    value->setValue(101.5);
    ASSERT_TRUE(h->Apply());
    EXPECT_EQ(std::atof(c.form->Manager().FindStudy("HLN3")->Host->FindParam("Valore")->Value),
              101.5);
    h->close();
}

} // namespace
} // namespace velq::testing
