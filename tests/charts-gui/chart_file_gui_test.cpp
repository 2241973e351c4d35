// A chart window and its file (offscreen, no service): a new chart written from the
// template at once, studies and drawings saved and reopened, the question at close answered
// three ways, and the titles.
#include "../e2e/gui_app.h"
#include "base/atomic_file.h"
#include "charts/ui/chart_preferences.h"
#include "charts/ui/form_grafico.h"
#include "plugin_fixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <fstream>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

constexpr double kDay = 45300;

// Builds one program folder for the whole test process: the first call adds both plugin libraries
// and copies the factory template to modelli/GrDefault.chd, and later calls return the same path,
// since std::filesystem::copy_file fails by default when the target already exists.
const std::filesystem::path& Plugins() {
    static test::ProgramFolder folder;
    static bool added = false;
    if (!added) {
        folder.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        folder.Add(VELQ_DRAWTOOLS_SO, "GrafDLLInt", "libDrawTools.so");
        std::filesystem::create_directories(folder.Path() / "modelli");
        std::filesystem::copy_file(VELQ_FACTORY_TEMPLATE, folder.Path() / "modelli" / "GrDefault.chd");
    }
    added = true;
    return folder.Path();
}

struct Charts {
    // The comma operator calls GuiApp() before Plugins(), so the application exists before the
    // plugin folder and TTypeManager are set up; types is built from that folder path and 999.
    Charts() : types((GuiApp(), Plugins()), 999) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velq-user-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why pattern is a writable string; each
        // Charts gets its own empty data folder.
        user = ::mkdtemp(pattern.data());
    }
    ~Charts() {
        // The window is destroyed before its data folder is removed; the error_code overload keeps
        // a failed removal from throwing out of the destructor.
        form.reset();
        std::error_code ec;
        std::filesystem::remove_all(user, ec);
    }
    // Each call replaces the previous window, because assigning to form destroys the old one; with
    // an empty file name the window chooses its chart file itself (11_TEST.chd in the tests
    // below); Ask always answers yes.
    TFormGrafico& Open(const std::string& code, bool advanced = false,
                       const std::string& file = {}) {
        TGrafInterface iface;
        iface.ChartFileName = file;
        iface.Code = code;
        iface.Description = "TEST SPA";
        iface.Types = &types;
        iface.Advanced = advanced;
        iface.Period = 2;
        iface.DataFolder = user.string();
        iface.ProgramFolder = Plugins().string();
        iface.Today = [] { return kDay + 0.9; };
        iface.Ask = [](const std::string&, std::function<void(bool)> reply) { reply(true); };
        form = std::make_unique<TFormGrafico>(iface);
        form->resize(900, 600);
        form->show();
        QApplication::processEvents();
        // Adds 200 one-minute bars built from p = 90 + i * 0.1, e.g. bar 10 uses p = 91 at time
        // kDay + 0.4 + 10/1440.
        for (int i = 0; i < 200; ++i) {
            const double p = 90 + i * 0.1;
            form->Histories().Main().AddBar(code, 1000, p, p, p - 0.5, p + 0.5, p,
                                            kDay + 0.4 + i / 1440.0);
        }
        // Recalculating with kRecalcReset and invalidating the model caches lets the studies and
        // the drawing see the new bars.
        form->Manager().RecalcSecurity(*form->Histories().Main().FindSet(code), kRecalcReset);
        form->Model().InvalidateCaches();
        form->SetPriceStyle(PriceStyle::Candles); // as the template has it: no change
        QApplication::processEvents();
        return *form;
    }
    // Study names in the order the manager holds them, so the tests compare order as well as
    // content.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < form->Manager().StudyCount(); ++i)
            out.push_back(form->Manager().StudyAt(i)->Name());
        return out;
    }
    // Answers the question at close with the button captioned `caption`.
    void Answer(const QString& caption) {
        // The close question is found by its object name; ASSERT_NE in a void helper returns at
        // once when it is missing.
        auto* box = form->findChild<QMessageBox*>(QStringLiteral("SaveAtClose"));
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption) {
                b->click();
                QApplication::processEvents();
                return;
            }
        // Reached only when no button's text equals caption exactly.
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    // Draws with tool "TRD" from 20% to 60% of the plot width, going up from 60 to 30 pixels below
    // the plot top; the tests then expect the drawing as TRD1.
    void DrawTrendLine() {
        form->StartDrawing("TRD");
        ChartModel& m = form->Model();
        const QPointF a(m.Plot().left + m.Plot().width * 0.2, m.Plot().top + 60);
        const QPointF b(m.Plot().left + m.Plot().width * 0.6, m.Plot().top + 30);
        // The press carries LeftButton as held and the release carries no buttons, as Qt reports
        // the state after each event.
        for (auto [type, at] : {std::pair{QEvent::MouseButtonPress, a},
                                std::pair{QEvent::MouseButtonRelease, b}}) {
            QMouseEvent e(type, at, form->Canvas()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(form->Canvas(), &e);
        }
    }

    // Declared first so it is constructed before user and form; the destructor still resets form
    // explicitly before deleting user.
    TTypeManager types;
    std::filesystem::path user;
    std::unique_ptr<TFormGrafico> form;
};

// The template gives SEC1 and VOL1, and the file exists straight after opening while Changed() is
// false.
TEST(ChartFileWindow, NewChartComesFromTheTemplateAndIsWrittenAtOnce) {
    Charts c;
    TFormGrafico& f = c.Open("11_TEST");
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"SEC1", "VOL1"}));
    EXPECT_EQ(f.ChartFile(), c.user / "grafici" / "11_TEST.chd");
    EXPECT_TRUE(std::filesystem::exists(f.ChartFile()));
    EXPECT_FALSE(f.Changed());
    EXPECT_EQ(f.Title().toStdString(), "Grafico di TEST SPA (1 Min.) - No Gap");
}

TEST(ChartFileWindow, StudiesAndDrawingsAreSavedAndReopened) {
    Charts c;
    TFormGrafico& f = c.Open("11_TEST");
    ASSERT_NE(f.AddStudy("RSI"), nullptr);
    c.DrawTrendLine();
    ASSERT_NE(f.Manager().FindStudy("TRD1"), nullptr);
    EXPECT_TRUE(f.Changed());
    QAction* save = f.findChild<QAction*>(QStringLiteral("ActionSalva"));
    ASSERT_NE(save, nullptr);
    // Ctrl+S is the shortcut of the save action.
    EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    save->trigger();
    EXPECT_FALSE(f.Changed());
    // The trend line's start value is kept as text so it can be compared after reopening.
    const std::string start(f.Manager().FindStudy("TRD1")->Host->FindParam("ValueStart")->Value);
    // Changed() is false after the save at this point.
    f.close();
    QApplication::processEvents();

    // The same code with an empty file name loads the 11_TEST.chd just saved; RSI1, HLN1, HLN2 and
    // TRD1 must follow SEC1 and VOL1, and TRD1 must sit on SEC1.
    TFormGrafico& again = c.Open("11_TEST");
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"SEC1", "VOL1", "RSI1", "HLN1", "HLN2", "TRD1"}));
    EXPECT_EQ(again.Manager().FindStudy("TRD1")->Placement(), "SEC1");
    EXPECT_EQ(std::string(again.Manager().FindStudy("TRD1")->Host->FindParam("ValueStart")->Value),
              start);
    EXPECT_FALSE(again.Changed());
}

TEST(ChartFileWindow, CloseQuestionAnsweredThreeWays) {
    Charts c;
    TFormGrafico& f = c.Open("11_TEST");
    std::string before;
    // The file content before any change is what the No answer must leave in place.
    ASSERT_TRUE(ReadWholeFile(f.ChartFile(), before, nullptr));
    f.AddStudy("RSI");

    f.close(); // Annulla: the window stays with its changes
    c.Answer(QStringLiteral("Annulla"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.Changed());

    f.close(); // No: closed, the file as it was
    c.Answer(QStringLiteral("No"));
    EXPECT_FALSE(f.isVisible());
    std::string after;
    ASSERT_TRUE(ReadWholeFile(f.ChartFile(), after, nullptr));
    EXPECT_EQ(after, before);

    // A fresh window over the same file, to test the Yes answer.
    TFormGrafico& g = c.Open("11_TEST");
    g.AddStudy("MAC");
    g.close(); // Sì: saved, then closed
    // The caption is "Sì".
    c.Answer(QStringLiteral("S\u00ec"));
    EXPECT_FALSE(g.isVisible());
    ASSERT_TRUE(ReadWholeFile(g.ChartFile(), after, nullptr));
    EXPECT_NE(after.find("MAC1"), std::string::npos);
}

TEST(ChartFileWindow, TheTitles) {
    Charts c;
    {
        TFormGrafico& f = c.Open("11_TEST", true);
        f.SetTimeProportional(true);
        EXPECT_EQ(f.Title().toStdString(), "Grafico di TEST SPA (1 Min.) - Proporzionale");
        // Saved under the description of the instrument's "-1" chart: its default one.
        std::ofstream(c.user / "grafici" / "11_TEST-1.chd") << "[Main]\r\nDescrizioneGr=Base\r\n";
        // "Base" matches the DescrizioneGr written just above, so the save goes to 11_TEST-1.chd
        // and the title gains "[Predef.]".
        ASSERT_TRUE(f.SaveChartAs("Base"));
        EXPECT_EQ(f.ChartFile().filename(), "11_TEST-1.chd");
        EXPECT_EQ(f.Title().toStdString(), "Grafico di TEST SPA (1 Min.) - Proporzionale  [Predef.]");
        // A new description takes the next number, -2.
        ASSERT_TRUE(f.SaveChartAs("Un'altra"));
        EXPECT_EQ(f.ChartFile().filename(), "11_TEST-2.chd");
        f.SaveChart();
    }
    // A code that makes no safe file name: no file, a new chart, and the status says so.
    TFormGrafico& n = c.Open("11:BAD");
    // With no file, the title gains "[Nuovo]", the status explains why, and SaveChart returns
    // false.
    EXPECT_TRUE(n.ChartFile().empty());
    EXPECT_EQ(n.Title().toStdString(), "Grafico di TEST SPA (1 Min.) - No Gap  [Nuovo]");
    EXPECT_TRUE(n.LastStatus().contains(QStringLiteral("non permette un nome di file")));
    EXPECT_FALSE(n.SaveChart());
}

TEST(ChartFileWindow, ThisChartBecomesTheTemplateAndTheFactoryOneComesBack) {
    Charts c;
    TFormGrafico& f = c.Open("11_TEST");
    ASSERT_NE(f.AddStudy("RSI"), nullptr);
    c.DrawTrendLine();
    // The template goes to the user's modelli folder, not the program folder copied by Plugins.
    ASSERT_TRUE(f.SaveAsTemplate());
    std::string tmpl;
    ASSERT_TRUE(ReadWholeFile(c.user / "modelli" / "GrDefault.chd", tmpl, nullptr));
    EXPECT_EQ(tmpl.find("11_TEST"), std::string::npos); // no instrument in a template
    EXPECT_EQ(tmpl.find("TRD1"), std::string::npos);    // no drawings but horizontal lines

    // A new chart of another instrument starts from it.
    TFormGrafico& g = c.Open("22_OTHER");
    // The template's studies come back without TRD1, SEC1 is bound to the new code, and RSI1 still
    // depends on SEC1.
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"SEC1", "VOL1", "RSI1", "HLN1", "HLN2"}));
    EXPECT_EQ(g.Manager().FindStudy("SEC1")->Code, "22_OTHER");
    EXPECT_TRUE(g.Manager().DependsOn(*g.Manager().FindStudy("RSI1"), *g.Manager().FindStudy("SEC1")));

    // Restoring must make the user's template byte-equal to the factory file.
    ASSERT_TRUE(g.RestoreFactoryTemplate());
    std::string factory, restored;
    ASSERT_TRUE(ReadWholeFile(VELQ_FACTORY_TEMPLATE, factory, nullptr));
    ASSERT_TRUE(ReadWholeFile(c.user / "modelli" / "GrDefault.chd", restored, nullptr));
    EXPECT_EQ(restored, factory);
}

TEST(ChartFileWindow, OpensAnotherSavedChartOfTheInstrumentOnly) {
    Charts c;
    {
        TFormGrafico& f = c.Open("11_TEST", true);
        ASSERT_NE(f.AddStudy("MAC"), nullptr);
        // The expected file is 11_TEST-2.chd, as after the second save in TheTitles.
        ASSERT_TRUE(f.SaveChartAs("Con MACD"));
        EXPECT_EQ(f.ChartFile().filename(), "11_TEST-2.chd");
    }
    // Opening by file name loads that chart, its description and its MAC1 study.
    TFormGrafico& g = c.Open("11_TEST", true, "11_TEST-2.chd");
    EXPECT_EQ(g.ChartFile().filename(), "11_TEST-2.chd");
    EXPECT_EQ(g.ChartDescription(), "Con MACD");
    EXPECT_NE(g.Manager().FindStudy("MAC1"), nullptr);
    // A name of another instrument, or one that leaves the folder, opens the chart's own.
    for (const char* other : {"22_X.chd", "../11_TEST-2.chd"}) {
        TFormGrafico& h = c.Open("11_TEST", true, other);
        EXPECT_EQ(h.ChartFile().filename(), "11_TEST.chd") << other;
    }
}

TEST(ChartFileWindow, PreferencesEditTheOptionsAndTheyAreSaved) {
    Charts c;
    TFormGrafico& f = c.Open("11_TEST", true);
    // Opens the dialog on page 1; the test checks it is window-modal and has four pages.
    ChartPreferencesDialog* d = f.OpenPreferences(1); // "Periodo..."
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    QTabWidget* pages = d->Pages();
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Grafico"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("Colori"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("Point and Figure"));
    auto* period = d->findChild<QComboBox*>(QStringLiteral("PeriodoRaggr"));
    ASSERT_NE(period, nullptr);
    // Selects the entry whose item data is 32; after OK, Histories().Period() must be 32.
    period->setCurrentIndex(period->findData(32));
    auto* type = d->findChild<QComboBox*>(QStringLiteral("TipoGrDefault"));
    type->setCurrentIndex(2); // Area
    auto* colors = d->findChild<QListWidget*>(QStringLiteral("DefaultSeriesColors"));
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(colors->count()), f.Manager().Palette.size());
    colors->setCurrentRow(0);
    // Removing the first colour row must shrink the palette by one once OK is pressed; the
    // expected size is taken before the click.
    delete colors->takeItem(0);
    const std::size_t palette = f.Manager().Palette.size() - 1;
    // OK applies the options and marks the chart changed; the saved file must then hold
    // PeriodoRaggr=32 and TipoGrDefault=2.
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_EQ(f.Histories().Period(), 32);
    EXPECT_EQ(f.Manager().Palette.size(), palette);
    EXPECT_TRUE(f.Changed());
    ASSERT_TRUE(f.SaveChart());
    std::string text;
    ASSERT_TRUE(ReadWholeFile(f.ChartFile(), text, nullptr));
    EXPECT_NE(text.find("PeriodoRaggr=32"), std::string::npos);
    EXPECT_NE(text.find("TipoGrDefault=2"), std::string::npos);
}

} // namespace
} // namespace velq::testing
