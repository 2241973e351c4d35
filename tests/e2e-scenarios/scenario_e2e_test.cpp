// Scenarios in the running program against velqsim (offscreen): two floating charts and a
// detached table are saved, closed and restored at their places; "default" is written at close
// and comes back at the next start; a file of another kind survives a save.
#include "../e2e/main_window_fixture.h"
#include "../e2e/velqsim_process.h"
#include "charts/ui/form_grafico.h"
#include "shell/ui/form_velquote.h"
#include "tables/table_file.h"
#include "tables/ui/form_push.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velq::testing {
namespace {

namespace fs = std::filesystem;

// The same two instruments are the rows of both saved tables and the codes the charts open.
const std::vector<InstrumentEntry> kRows = {{"11_ALCOF", "Alcofer Energia"},
                                            {"11_ALTA", "Alta Industrie"}};

// Read in binary so the saved XML is compared exactly as written, with no line-ending translation.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScenarioE2eTest : public ::testing::Test {
protected:
    // Settings point the program at velqsim's access port. ExitConfirmation=0 is appended so a
    // close asks no question. The tables Mia and Zeta are written into the user folder before the
    // form starts, so the form can find them.
    void SetUp() override {
        ASSERT_TRUE(sim_.Ready());
        ASSERT_TRUE(WriteSimSettings(dir_.path(), sim_.AccessPort()));
        QFile ini(dir_.path() + "/velqapp.ini");
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[Main]\nExitConfirmation=0\n");
        ini.close();
        user_ = dir_.path().toStdString() + "/demo";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(user_ + "/tabelle")));
        TableDocument doc;
        doc.instruments = kRows;
        doc.has_columns = true;
        doc.columns = {{0, 90}, {1, 180}, {3, 70}};
        ASSERT_TRUE(SaveTableFile(user_ + "/tabelle/Mia.tbx", doc));
        ASSERT_TRUE(SaveTableFile(user_ + "/tabelle/Zeta.tbx", doc));
        StartForm();
    }
    // Kept apart from SetUp because the second test starts the form a second time on the same
    // folders. It waits up to 20 s for the window to show and the session to finish starting.
    void StartForm() {
        TFormVelquote::Options o;
        std::string why;
        ASSERT_TRUE(DemoOptions(dir_.path(), "/nonexistent/", o, why)) << why;
        form_ = std::make_unique<TFormVelquote>(std::move(o));
        form_->Start();
        ASSERT_TRUE(
            SpinUntil([&] { return form_->isVisible() && form_->Session().StartupDone(); }, 20000));
    }
    // The form goes first, while velqsim and the temporary folder still exist.
    void TearDown() override { form_.reset(); }

    // Bound before any widget member, so the application object exists when windows are made.
    QApplication& app_ = GuiApp();
    VelqsimProcess sim_;
    QTemporaryDir dir_;
    std::string user_;
    std::unique_ptr<TFormVelquote> form_;
};

TEST_F(ScenarioE2eTest, ChartsAndADetachedTableComeBackWhereTheyWere) {
    TFormVelquote& form = *form_;
    form.setGeometry(20, 30, 700, 500);
    TFormGrafico* a = form.Charts().Open("11_ALCOF", "Alcofer Energia");
    TFormGrafico* b = form.Charts().Open("11_ALTA", "Alta Industrie");
    ASSERT_TRUE(a && b);
    a->setGeometry(40, 50, 320, 240);
    b->setGeometry(300, 200, 330, 250);
    // Detaching gives the table its own TFormPush window; it must exist for the geometry checks
    // after the reload.
    TFormPush* push = form.TableSide().DetachTable("Mia");
    ASSERT_NE(push, nullptr);
    push->setGeometry(60, 70, 400, 300);

    // A kind this build cannot show, written by another build, must survive the save.
    const fs::path file = fs::path(user_) / "scenari" / "Lavoro.scx";
    fs::create_directories(file.parent_path());
    std::ofstream(file)
        << "<VlqScenario><Radar><var name=\"code\" value=\"X\"/></Radar></VlqScenario>";
    std::optional<std::pair<bool, std::string>> saved;
    // The callback has run by the time this returns: `saved` is checked at once, without waiting.
    form.ScenarioSide().SalvaScenario("Lavoro",
                                      [&](bool ok, const std::string& e) { saved.emplace(ok, e); });
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->first) << saved->second;
    const std::string xml = ReadText(file);
    EXPECT_NE(xml.find("<Radar>"), std::string::npos) << xml;
    // The saved file names the chart's code and the detached table as var elements, written with a
    // space before "/>", next to the kept Radar element.
    EXPECT_NE(xml.find("<var name=\"code\" value=\"11_ALTA\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<var name=\"name\" value=\"Mia\" />"), std::string::npos) << xml;

    // Everything closes; the table goes back to the strip.
    a->close();
    b->close();
    push->close();
    // The windows go away asynchronously, so the test waits up to 5 s for both lists to empty.
    ASSERT_TRUE(SpinUntil(
        [&] { return form.Charts().Windows().empty() && form.TableSide().PushForms().empty(); },
        5000));

    std::optional<bool> loaded;
    form.ScenarioSide().OpenScenario("Lavoro");
    // Restoring is asynchronous too; the charts come back in saved order, the first instrument
    // first, each at its exact rectangle.
    ASSERT_TRUE(SpinUntil([&] { return form.Charts().Windows().size() == 2; }, 5000));
    const auto charts = form.Charts().Windows();
    EXPECT_EQ(charts[0]->Interface().Code, "11_ALCOF");
    EXPECT_EQ(charts[0]->geometry(), QRect(40, 50, 320, 240));
    EXPECT_EQ(charts[1]->Interface().Code, "11_ALTA");
    EXPECT_EQ(charts[1]->geometry(), QRect(300, 200, 330, 250));
    ASSERT_EQ(form.TableSide().PushForms().size(), 1u);
    EXPECT_EQ(form.TableSide().PushForms()[0]->TableName(), "Mia");
    EXPECT_EQ(form.TableSide().PushForms()[0]->geometry(), QRect(60, 70, 400, 300));
    (void)loaded;

    // A broken file is refused before any window is touched.
    std::ofstream(fs::path(user_) / "scenari" / "Rotto.scx") << "<VlqScenario><Chart>";
    std::optional<bool> broken;
    form.ScenarioSide().CaricaScenario(fs::path(user_) / "scenari" / "Rotto.scx", false,
                                       [&](bool ok, const std::string&) { broken = ok; });
    ASSERT_TRUE(broken);
    EXPECT_FALSE(*broken);
    // Both counts are unchanged, so the refused load closed nothing of what was open.
    EXPECT_EQ(form.Charts().Windows().size(), 2u);
    EXPECT_EQ(form.TableSide().PushForms().size(), 1u);
}

TEST_F(ScenarioE2eTest, DefaultIsSavedAtCloseAndLoadedAtTheNextStart) {
    TFormPush* push = form_->TableSide().DetachTable("Zeta");
    ASSERT_NE(push, nullptr);
    push->setGeometry(80, 90, 410, 310);
    ASSERT_NE(form_->Charts().Open("11_ALTA", "Alta Industrie"), nullptr);
    // Closing the form writes "default.scx" into the user's scenari folder before anything is
    // destroyed, so the file can be read right away.
    form_->close();
    const fs::path file = fs::path(user_) / "scenari" / "default.scx";
    const std::string xml = ReadText(file);
    EXPECT_NE(xml.find("<var name=\"name\" value=\"Zeta\" />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Bunner>"), std::string::npos);
    EXPECT_NE(xml.find("<RxMonitor>"), std::string::npos);
    form_.reset();

    // A second form on the same settings reads "default" at start: Zeta detached at its rectangle,
    // plus one chart.
    StartForm();
    ASSERT_TRUE(SpinUntil([&] { return form_->TableSide().PushForms().size() == 1; }, 10000));
    EXPECT_EQ(form_->TableSide().PushForms()[0]->TableName(), "Zeta");
    EXPECT_EQ(form_->TableSide().PushForms()[0]->geometry(), QRect(80, 90, 410, 310));
    ASSERT_EQ(form_->Charts().Windows().size(), 1u);
    EXPECT_EQ(form_->Charts().Windows()[0]->Interface().Code, "11_ALTA");
    // The tables without a window have their tab.
    EXPECT_GE(TrovaTab(form_->Tabs(), "Mia", TTabKind::ttPush), 0);
    EXPECT_LT(TrovaTab(form_->Tabs(), "Zeta", TTabKind::ttPush), 0);
}

} // namespace
} // namespace velq::testing
