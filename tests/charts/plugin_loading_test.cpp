// Discovery of study types: what is registered, in which order, and what is refused.
#include "charts/studies/fixed_text.h"
#include "charts/studies/study_types.h"
#include "plugin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velq {
namespace {

using test::ProgramFolder;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The codes are listed by index, so comparing with a vector checks both which types were
// registered and their order.
std::vector<std::string> Codes(const TTypeManager& types) {
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < types.Count(); ++i)
        codes.push_back(types.TypeAt(i)->Code());
    return codes;
}

TEST(PluginLoading, IndicatorLibraryRegistersItsThirtyFourTypesInOrder) {
    ProgramFolder folder;
    folder.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
    // 999 is above every required level (the highest is 200), so nothing is filtered out.
    TTypeManager types(folder.Path(), 999);
    const std::vector<std::string> expected = {
        "SEC", "SL",  "VOL", "LRL", "A_D", "ADX", "ATR", "BOL", "CCI", "CLV", "DPO", "MI",
        "MOM", "MAC", "MMO", "MFI", "NVI", "OBV", "PER", "PVI", "PVT", "P_O", "ROC", "RSI",
        "STO", "TD",  "TRI", "TVI", "VHF", "CK",  "V_O", "VOC", "WR",  "WAD"};
    EXPECT_EQ(Codes(types), expected);
    ASSERT_NE(types.FindType("MAC"), nullptr);
    EXPECT_EQ(types.FindType("MAC")->Code(), "MAC");
    EXPECT_EQ(types.FindType("XYZ"), nullptr);
    // Index 34 is one past the 34 registered types; out of range gives nullptr.
    EXPECT_EQ(types.TypeAt(34), nullptr);

    // Every registered study resolves all its entry points.
    const TTypeStudio& mmo = *types.FindType("MMO");
    EXPECT_NE(mmo.Init, nullptr);
    EXPECT_NE(mmo.Finalize, nullptr);
    ASSERT_NE(mmo.FindLineProcs("LineaMA"), nullptr);
    EXPECT_NE(mmo.FindLineProcs("LineaMA")->CalcMany, nullptr);
    const TTypeStudio& sec = *types.FindType("SEC");
    EXPECT_NE(sec.StudyProcs.LastReCalc, nullptr);
    EXPECT_NE(sec.FindLineProcs("RIFPREC")->Reset, nullptr);
    EXPECT_EQ(types.FindType("SL")->FindLineProcs("LineaSecLine")->LastReCalc != nullptr, true);
    EXPECT_NE(types.FindType("ADX")->Init, nullptr);
    // "non trovato" is the loader's wording for a symbol it could not resolve, so no such message
    // means every entry point named by every type was found.
    for (const auto& message : types.Messages())
        EXPECT_THAT(message, Not(HasSubstr("non trovato"))) << message;
}

TEST(PluginLoading, RecordFieldsMatchTheTypeTable) {
    ProgramFolder folder;
    folder.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
    TTypeManager types(folder.Path(), 999);
    const TRegStudio& vol = types.FindType("VOL")->Record;
    EXPECT_EQ(vol.IsSecurity, 1);
    EXPECT_EQ(vol.ValueType, 5);
    EXPECT_EQ(vol.Reserved1, 2);
    EXPECT_EQ(vol.Reserved2, 1);
    EXPECT_EQ(vol.Lines[0].Kind, VELQ_LINE_VOLUME);
    const TRegStudio& bol = types.FindType("BOL")->Record;
    EXPECT_EQ(BoundedText(bol.ShortName), "BOL");
    EXPECT_EQ(bol.DefaultOtherAxis, 1);
    const std::int32_t level = bol.RequiredLevel;
    EXPECT_EQ(level, 100);
    EXPECT_EQ(BoundedText(bol.Params[0].ParamName), "BaseDati");
    const std::uint16_t mask = bol.Params[0].SourceMask; // copied: a packed field
    EXPECT_EQ(mask, 0x3FE);
    EXPECT_EQ(BoundedText(bol.Params[2].Value), "2");
    EXPECT_EQ(BoundedText(bol.Params[3].Extra), "Semplice-Esponenziale-Triangolare-Pesata");
    const TRegStudio& sec = types.FindType("SEC")->Record;
    EXPECT_EQ(sec.Lines[4].Fixed, 1);
    EXPECT_EQ(BoundedText(sec.Params[1].EditedElsewhere), "3");
    EXPECT_EQ(BoundedText(types.FindType("SL")->Record.Params[0].Caption), "Security");
}

TEST(PluginLoading, ChartLevelFiltersTypes) {
    ProgramFolder folder;
    folder.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
    struct Case {
        int level;
        std::size_t count;
    };
    // 4 types need level 0, 13 need 100, 17 need 200.
    for (const Case c :
         {Case{999, 34}, Case{200, 34}, Case{199, 17}, Case{100, 17}, Case{99, 4}, Case{0, 4}}) {
        SCOPED_TRACE(c.level);
        TTypeManager types(folder.Path(), c.level);
        EXPECT_EQ(types.Count(), c.count);
    }
    TTypeManager level100(folder.Path(), 100);
    // These are the 17 types that need level 200, all absent at level 100.
    for (const char* code : {"SL", "ATR", "DPO", "MI", "MFI", "NVI", "PVI", "PVT", "PER", "TD",
                             "TRI", "TVI", "VHF", "CK", "VOC", "WR", "WAD"})
        EXPECT_EQ(level100.FindType(code), nullptr) << code;
}

// The files are added out of name order, yet a.so's codes come before b.so's; level 0 drops PRL
// and QRL, which need 200, and index 3 ends each library's registration.
TEST(PluginLoading, LibrariesLoadInNameOrderAndDuplicateCodesAreRefused) {
    ProgramFolder folder;
    folder.Add(VELQ_PROBE_OTHER, "GrafDLL", "b.so");
    folder.Add(VELQ_PROBE_GOOD, "GrafDLL", "a.so");
    folder.Add(VELQ_PROBE_GOOD, "GrafDLL", "c.so"); // same codes again
    folder.Add(VELQ_PROBE_GOOD, "GrafDLL", "notes.txt");
    TTypeManager types(folder.Path(), 0);
    EXPECT_EQ(Codes(types), (std::vector<std::string>{"PRB", "PRN", "QRB", "QRN"}));
    // The first registration of a code wins, so PRB stays attributed to a.so and not to the later
    // c.so.
    EXPECT_EQ(types.FindType("PRB")->LibraryName, "a.so");
    EXPECT_THAT(types.Messages(),
                Contains("Codice PRB gia' registrato: registrazione 0 della DLL c.so ignorata"));
    EXPECT_THAT(types.Messages(),
                Contains("Codice PRN gia' registrato: registrazione 1 della DLL c.so ignorata"));
}

TEST(PluginLoading, FaultyLibrariesAreRefusedWithAMessage) {
    struct Case {
        const char* library;
        const char* message;
    };
    // Each case is a probe built with a different fault switch, placed alone under the name x.so;
    // each is refused as a whole with the quoted message.
    const Case cases[] = {
        {VELQ_PROBE_NO_ABI, "VelqStudyAbiVersion non trovato nella DLL x.so"},
        {VELQ_PROBE_BAD_ABI, "La DLL x.so usa l'interfaccia versione 104, attesa da 1 a 4"},
        {VELQ_PROBE_NO_REGISTER, "GetIndicatorso non trovato nella DLL x.so"},
        {VELQ_PROBE_NEGATIVE_COUNT, "La DLL x.so dichiara un numero di studi non valido (-1)"},
        {VELQ_PROBE_HUGE_COUNT, "La DLL x.so dichiara un numero di studi non valido (100000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        ProgramFolder folder;
        folder.Add(c.library, "GrafDLL", "x.so");
        TTypeManager types(folder.Path(), 999);
        EXPECT_EQ(types.Count(), 0u);
        EXPECT_THAT(types.Messages(), Contains(c.message));
        // A refused library still appears in Plugins, marked Refused, so refusals can be inspected
        // after loading.
        ASSERT_EQ(types.Plugins().size(), 1u);
        EXPECT_EQ(types.Plugins()[0].state, PluginState::Refused);
    }
}

// The switch leaves Caption with no NUL in every registration, so all of them are dropped and the
// count is zero.
TEST(PluginLoading, UnterminatedNamesRefuseTheType) {
    ProgramFolder folder;
    folder.Add(VELQ_PROBE_UNTERMINATED, "GrafDLL", "x.so");
    TTypeManager types(folder.Path(), 999);
    EXPECT_EQ(types.Count(), 0u);
    EXPECT_THAT(types.Messages(),
                Contains("Registrazione 0 della DLL x.so: testo non terminato nel campo "
                         "Caption, ignorata"));
}

// The probe names a CalcMany symbol it does not export; the type is still registered, with only
// that slot null while Calc resolves.
TEST(PluginLoading, MissingEntryPointIsReportedAndTheTypeKept) {
    ProgramFolder folder;
    folder.Add(VELQ_PROBE_MISSING_PROC, "GrafDLL", "x.so");
    TTypeManager types(folder.Path(), 999);
    ASSERT_NE(types.FindType("MRB"), nullptr);
    EXPECT_EQ(types.FindType("MRB")->FindLineProcs("Out")->CalcMany, nullptr);
    EXPECT_NE(types.FindType("MRB")->FindLineProcs("Out")->Calc, nullptr);
    EXPECT_THAT(types.Messages(),
                Contains("GetProcAddress: CalcManyNowhere non trovato nella DLL x.so"));
}

// Modes 0666 and 0620 both let someone other than the owner write the file, so both libraries are
// refused.
TEST(PluginLoading, FilesAndFoldersWritableByOthersAreRefused) {
    {
        ProgramFolder folder;
        folder.Add(VELQ_PROBE_GOOD, "GrafDLL", "open.so", 0666);
        folder.Add(VELQ_PROBE_OTHER, "GrafDLL", "team.so", 0620);
        TTypeManager types(folder.Path(), 999);
        EXPECT_EQ(types.Count(), 0u);
        EXPECT_THAT(types.Messages(),
                    Contains(AllOf(HasSubstr("open.so"), HasSubstr("modificabile da altri"))));
        EXPECT_THAT(types.Messages(), Contains(HasSubstr("team.so")));
    }
    {
        ProgramFolder folder;
        folder.Add(VELQ_PROBE_GOOD, "GrafDLL", "a.so");
        ::chmod((folder.Path() / "GrafDLL").c_str(), 0777);
        TTypeManager types(folder.Path(), 999);
        EXPECT_EQ(types.Count(), 0u);
        EXPECT_THAT(types.Messages(), Contains(HasSubstr("Cartella dei plug-in")));
    }
}

TEST(PluginLoading, EmptyFoldersSayThereAreNoStudies) {
    ProgramFolder folder;
    TTypeManager types(folder.Path(), 999);
    EXPECT_EQ(types.Count(), 0u);
    // An empty program folder gives exactly one message, which names the root path.
    EXPECT_EQ(types.Messages(), std::vector<std::string>{"Non esistono studi grafici nella "
                                                         "directory " +
                                                         folder.Path().string()});
}

TEST(PluginLoading, InteractiveFolderRegistersThroughTheExtension) {
    ProgramFolder folder;
    folder.Add(VELQ_PROBE_INTERACTIVE, "GrafDLLInt", "tools.so");
    TTypeManager types(folder.Path(), 999);
    ASSERT_NE(types.FindType("IRB"), nullptr);
    const TTypeStudio& t = *types.FindType("IRB");
    ASSERT_TRUE(t.IsInteractive());
    // IsInteractive having returned true is what makes this downcast valid.
    EXPECT_NE(static_cast<const TTypeInteractiveStudio&>(t).Reset, nullptr);
}

TEST(PluginLoading, CalculationLibraryInTheInteractiveFolderIsRefusedSafely) {
    // The indicator library writes a whole TRegStudio where an interactive area is given.
    ProgramFolder folder;
    folder.Add(VELQ_INDICATORS_SO, "GrafDLLInt", "libIndicators.so");
    TTypeManager types(folder.Path(), 999);
    EXPECT_EQ(types.Count(), 0u);
    // The loader notices that its area was overwritten and refuses the library rather than
    // registering a corrupt type.
    EXPECT_THAT(types.Messages(), Contains(HasSubstr("area di registrazione alterata")));
}

} // namespace
} // namespace velq
