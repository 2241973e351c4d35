// The object store in local mode and the scenario files on disk: lists, renames and deletes,
// reading order (".scx" before ".sce"), the check at start and the seeding.
#include "scenarios/local_object_store.h"
#include "scenarios/scenario_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velq {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary root with two trees. "user" has both scenari and tabelle, while
// "prog" has only scenari and plays the role of the factory copies.
class LocalStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velq_store_XXXXXX";
        root = ::mkdtemp(tmpl);
        user = root / "user";
        prog = root / "prog";
        fs::create_directories(user / "scenari");
        fs::create_directories(user / "tabelle");
        fs::create_directories(prog / "scenari");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The temporary ofstream is closed at the end of the statement, so the file is complete before
    // the next step reads it.
    static void Put(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string Get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root, user, prog;
};

// b.sce and b.scx together give one name, and note.txt is not listed. The tables come out as
// "alfa" before "Zeta" even though 'Z' sorts before 'a' in byte order, so the list is ordered
// without regard to case.
TEST_F(LocalStoreTest, ListsNamesOnceAndActsOnFiles) {
    Put(user / "scenari" / "b.sce", "x");
    Put(user / "scenari" / "b.scx", "x");
    Put(user / "scenari" / "a.scx", "x");
    Put(user / "scenari" / "note.txt", "x");
    Put(user / "tabelle" / "Zeta.tbx", "x");
    Put(user / "tabelle" / "alfa.tbx", "x");
    LocalObjectStore store(user, prog);
    std::vector<std::string> names;
    store.ListaScenari([&](std::vector<std::string> n) { names = std::move(n); });
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    store.ListaTabelle([&](std::vector<std::string> n) { names = std::move(n); });
    EXPECT_EQ(names, (std::vector<std::string>{"alfa", "Zeta"}));

    std::optional<fs::path> path;
    // PercorsoScenario answers through its callback, and it points at the .scx file.
    store.PercorsoScenario("a", [&](std::optional<fs::path> p) { path = p; });
    EXPECT_EQ(path, user / "scenari" / "a.scx");
    // Parent-directory names are refused with both the backslash and the slash separator.
    EXPECT_FALSE(store.PercorsoScenarioLocale("..\\x"));
    EXPECT_FALSE(store.PercorsoTabellaLocale("../x"));

    EXPECT_FALSE(store.RinominaScenario("a", "b")); // b exists
    // A rename to a free name moves the .scx file to the new name.
    EXPECT_TRUE(store.RinominaScenario("a", "c"));
    EXPECT_TRUE(fs::exists(user / "scenari" / "c.scx"));
    EXPECT_TRUE(store.EliminaScenario("b")); // the .sce of the same name goes too
    EXPECT_FALSE(fs::exists(user / "scenari" / "b.sce"));
    EXPECT_FALSE(fs::exists(user / "scenari" / "b.scx"));
    // Deleting a table that does not exist returns false. Publishing an existing table succeeds in
    // local mode.
    EXPECT_FALSE(store.EliminaTabella("missing"));
    EXPECT_TRUE(store.PubblicaTabella("alfa"));
}

// The .scx is read even though a .sce of the same name sits beside it. After the .scx is rewritten
// with a foreign root, the read reports failure.
TEST_F(LocalStoreTest, ScxIsReadBeforeSceAndBrokenFilesFallBack) {
    Put(user / "scenari" / "s.scx", "<VlqScenario><Chart/></VlqScenario>");
    Put(user / "scenari" / "s.sce", "garbage");
    ScenarioRead r = ReadScenarioFile(user / "scenari" / "s.scx");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.path.extension(), ".scx");
    Put(user / "scenari" / "s.scx", "<Other/>");
    r = ReadScenarioFile(user / "scenari" / "s.scx");
    EXPECT_FALSE(r.ok);
    // A missing file is reported as not ok.
    EXPECT_FALSE(ReadScenarioFile(user / "scenari" / "none.scx").ok);
}

TEST_F(LocalStoreTest, CheckAtStartEscapesAmpersandsAndLeavesBrokenFiles) {
    const std::string ours =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VlqScenario>\n  <MainWnd>\n"
        "    <var name=\"ActivePageIndex\" value=\"A &amp; B\" />\n  </MainWnd>\n</VlqScenario>\n";
    Put(user / "scenari" / "ours.scx", ours);
    Put(user / "scenari" / "hand.scx", "<VlqScenario><Chart><var name=\"d\" value=\"A & B\"/>"
                                       "</Chart></VlqScenario>");
    Put(user / "scenari" / "broken.scx", "<VlqScenario><Chart>");
    const auto invalid = CheckScenarioFolder(user / "scenari");
    EXPECT_EQ(invalid, (std::vector<std::string>{"broken"}));
    EXPECT_EQ(Get(user / "scenari" / "ours.scx"), ours);
    EXPECT_NE(Get(user / "scenari" / "hand.scx").find("A &amp; B"), std::string::npos);
    EXPECT_EQ(Get(user / "scenari" / "broken.scx"), "<VlqScenario><Chart>");
}

// The first call with an empty user folder copies the factory default.scx. Once the folder has
// files, a call with false leaves the user's copy alone.
TEST_F(LocalStoreTest, SeedingAddsOnlyWhenEmptyUnlessRestoring) {
    Put(prog / "scenari" / "default.scx", "factory");
    Put(prog / "scenari" / "extra.sce", "factory");
    LocalObjectStore store(user, prog);
    store.PreparaCartelleUtente(false);
    EXPECT_EQ(Get(user / "scenari" / "default.scx"), "factory");
    Put(user / "scenari" / "default.scx", "<VlqScenario/>");
    Put(user / "scenari" / "mine.scx", "<VlqScenario/>");
    store.PreparaCartelleUtente(false);
    EXPECT_EQ(Get(user / "scenari" / "default.scx"), "<VlqScenario/>");
    store.PreparaCartelleUtente(true); // the factory restore overwrites and keeps the others
    EXPECT_EQ(Get(user / "scenari" / "default.scx"), "factory");
    EXPECT_TRUE(fs::exists(user / "scenari" / "mine.scx"));
}

} // namespace
} // namespace velq
