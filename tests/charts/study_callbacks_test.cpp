// The callbacks called the way a faulty study would call them: each returns its neutral
// result and records "Name: reason"; then the ordinary answers of the value callbacks.
#include "charts/studies/study_host.h"
#include "plugin_fixture.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace velq {
namespace {

using test::ProgramFolder;

// Fixture shared by the callback tests. It builds a security "SEC" with four bars and a probe
// "PRB" whose "BaseDati" input is linked to the security's candle series. It also keeps the handle
// of a second probe that is removed at once.
class CallbackTest : public ::testing::Test {
protected:
    CallbackTest() {
        // The plug-in files are added before the type manager is built, so they are already in the
        // folder when it is given the folder's path.
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        folder_.Add(VELQ_PROBE_GOOD, "GrafDLL", "probe.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), 999);
        host_ = std::make_unique<StudyHost>(*types_);
        sec_ = host_->AddStudy("SEC");
        SecurityData d;
        // This is the value GetRifPrec hands back when the security itself asks.
        d.previous_reference = 9.5;
        // Bar i has time 45000 + i, and each price rises by one per bar. For i = 1 the fields are
        // 45001, 11, 12, 10, 11.5, 2000 and 11.25. The field-letter test reads them back as X, o,
        // H, L, C, V and Y.
        for (int i = 0; i < 4; ++i)
            d.Append(Bar{45000.0 + i, 10.0 + i, 11.0 + i, 9.0 + i, 10.5 + i, 1000.0 * (i + 1),
                         10.25 + i});
        host_->SetData(*sec_, d);
        probe_ = host_->AddStudy("PRB");
        // The trailing 5 is the number GetDataSourceValue later reports for "BaseDati".
        host_->LinkInput(*probe_, "BaseDati", "SEC1_Candle_1", 5);
        t_ = host_->Table();
        h_ = host_->HandleOf(*probe_);
        // stale_ names a study that has already been removed. The callbacks must answer "invalid
        // handle" for it, which differs from the "NULL handle" answer for 0.
        stale_ = host_->HandleOf(*host_->AddStudy("PRB"));
        host_->RemoveStudy(host_->FromHandle(stale_));
    }

    ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;
    // host_ is declared after types_, so it is destroyed before the type manager it was built
    // from.
    std::unique_ptr<StudyHost> host_;
    HostedStudy* sec_ = nullptr;
    HostedStudy* probe_ = nullptr;
    const TStudioCallbacks* t_ = nullptr;
    VelqStudyHandle h_ = 0;
    VelqStudyHandle stale_ = 0;
};

// Calls a table entry the way a plug-in does: the entry's own context comes first, then the
// arguments. Because of __VA_ARGS__, at least one argument is needed.
#define CB(name, ...) t_->name.fn(t_->name.context, __VA_ARGS__)

// Each case misuses one callback and checks two things: the neutral value it returns and the exact
// text of the last error. An empty text means the call must record no error at all.
TEST_F(CallbackTest, BadHandlesAndArgumentsGiveNeutralResults) {
    // out starts at 123, so the closing check proves that the failing GetRifPrec and GetValues
    // calls never wrote through their pointer.
    double out = 123;
    struct Case {
        const char* error;
        std::function<double()> call;
        double neutral;
    };
    // Slot 2 is the probe's linked input. Slots 0 and 99 are out of range for the probe, and index
    // 4 is one past the last of the four bars. A few calls return a neutral value without
    // recording anything, such as an unknown data source, a text parameter read as a number, and
    // GetRifPrec on a study that is not a security.
    const Case cases[] = {
        {"GetValue: NULL handle", [&] { return CB(GetValue, 0, 1, "Y", 0); }, -1.0},
        {"GetValue: NULL parameter (2)", [&] { return CB(GetValue, h_, 1, nullptr, 0); }, -1.0},
        {"GetValue: invalid handle", [&] { return CB(GetValue, stale_, 1, "Y", 0); }, -1.0},
        {"GetValue: invalid seriesdata", [&] { return CB(GetValue, h_, 0, "Y", 0); }, -1.0},
        {"GetValue: invalid seriesdata", [&] { return CB(GetValue, h_, 99, "Y", 0); }, -1.0},
        {"GetValue: invalid index", [&] { return CB(GetValue, h_, 2, "Y", 4); }, -1.0},
        {"GetOldLastValue: internal error", [&] { return CB(GetOldLastValue, h_, 2, "Y"); }, -1.0},
        {"GetSeriesDataCount: invalid seriesdata",
         [&] { return double(CB(GetSeriesDataCount, h_, 0)); }, -1},
        {"GetSeriesDataCount: NULL handle", [&] { return double(CB(GetSeriesDataCount, 0, 1)); },
         -1},
        {"GetDataSourceValue: NULL parameter",
         [&] { return double(CB(GetDataSourceValue, h_, nullptr)); }, 1},
        {"", [&] { return double(CB(GetDataSourceValue, h_, "Nope")); }, 1},
        {"", [&] { return double(CB(GetDataSourceValue, h_, "Ok")); }, 1},
        {"GetParamInteger: Parameter not found",
         [&] { return double(CB(GetParamInteger, h_, "Nope")); }, 0},
        {"", [&] { return double(CB(GetParamInteger, h_, "Descr")); }, 0},
        {"", [&] { return CB(GetParamDouble, h_, "Descr"); }, 0},
        {"", [&] { return double(CB(GetParamPChar, h_, "Valore") == nullptr); }, 1},
        {"GetParamPChar: invalid handle",
         [&] { return double(CB(GetParamPChar, stale_, "Descr") == nullptr); }, 1},
        {"DimWorkArea: internal error", [&] { return double(CB(DimWorkArea, h_, -5) == nullptr); },
         1},
        {"GetWorkArea: NULL handle", [&] { return double(CB(GetWorkArea, 0) == nullptr); }, 1},
        {"SetDataSourceLink: NULL parameters",
         [&] { return double(CB(SetDataSourceLink, h_, "Out", nullptr)); }, 0},
        {"", [&] { return double(CB(SetDataSourceLink, h_, "Nope", "BaseDati")); }, 0},
        {"", [&] { return double(CB(GetSeriesData, h_, "Nope")); }, 0},
        {"CreateLinkedStudio: internal error",
         [&] { return double(CB(CreateLinkedStudio, h_, "HLN", "$0050D050")); }, 0},
        {"GetRifPrec: NULL parameter", [&] { return double(CB(GetRifPrec, h_, nullptr)); }, 0},
        {"", [&] { return double(CB(GetRifPrec, h_, &out)); }, 0}, // not a security
        {"AddColumnGr: invalid Point and Figure series",
         [&] { return double(CB(AddColumnGr, h_, 1, 1, 1, 1)); }, 0},
        {"MsgBox: NULL parameter",
         [&] {
             // MsgBox returns nothing, so only the recorded error is checked. An empty text is
             // treated like a null one.
             CB(MsgBox, h_, "");
             return 0.0;
         },
         0},
        {"WriteText: NULL parameter", [&] { return double(CB(WriteText, h_, "", 1, 1)); }, 0},
        {"WriteText: NULL handle", [&] { return double(CB(WriteText, 0, "a", 1, 1)); }, 0},
        {"WriteTextGr: invalid handle", [&] { return double(CB(WriteText, stale_, "a", 1, 1)); },
         0},
        {"SeriesDataClear: internal error",
         [&] {
             // An unknown series name is reported as an internal error. A null name gets the
             // separate NULL-parameter message below.
             CB(SeriesDataClear, h_, "Nope");
             return 0.0;
         },
         0},
        {"SeriesDataClear: NULL parameter",
         [&] {
             CB(SeriesDataClear, h_, nullptr);
             return 0.0;
         },
         0},
        {"SetValuesSerie: NULL paramater (2)",
         [&] {
             // The field argument is null here. The message text is matched as the host writes it.
             CB(SetValuesSerie, h_, 1, 0, 0, nullptr, 0);
             return 0.0;
         },
         0},
        {"SetParamDouble: Parameter not found",
         [&] {
             // "Nope" is not one of the probe's parameters. The setter records the error and
             // changes nothing.
             CB(SetParamDouble, h_, "Nope", 1.0);
             return 0.0;
         },
         0},
        {"GetValues: invalid index", [&] { return double(CB(GetValues, h_, 2, "C", 2, 5, &out)); },
         -1},
        {"GetValueX: no chart", [&] { return CB(GetValueX, h_, 45000.0, 1); }, -1},
        {"", [&] { return double(CB(DrawShapeGr, h_, 0, nullptr, 0, 0, 1, 1, 0, 0, 0, 0)); }, 0},
        {"", [&] { return double(CB(GetStudioPosName, h_)[0]); }, 0},
    };
    // Clearing before each call means LastError reflects only that call. SCOPED_TRACE labels any
    // failure with the expected message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        host_->ClearDiagnostics();
        EXPECT_EQ(c.call(), c.neutral);
        EXPECT_EQ(host_->LastError(), c.error);
    }
    EXPECT_EQ(out, 123); // outputs stay unwritten on failure
}

TEST_F(CallbackTest, ValueLookupFollowsTheFieldLetters) {
    // The probe's input is the security's candle series: values come from the history.
    const int in = CB(GetSeriesData, h_, "BaseDati");
    // The host placed the linked input in slot 2, the same slot the neutral-result cases use as
    // valid.
    ASSERT_EQ(in, 2);
    EXPECT_EQ(CB(GetSeriesDataCount, h_, in), 4);
    struct Case {
        const char* field;
        double expected;
    };
    // Each letter selects one field of bar 1. Lowercase "o" is the open, and "Z" gives the volume
    // just as "V" does.
    for (const Case c : {Case{"X", 45001}, Case{"Y", 11.25}, Case{"o", 11}, Case{"H", 12},
                         Case{"L", 10}, Case{"C", 11.5}, Case{"V", 2000}, Case{"Z", 2000}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(CB(GetValue, h_, in, c.field, 1), c.expected);
    }
    double range[4] = {};
    // Copies the four closes and returns how many were copied. The last close is 10.5 + 3 = 13.5.
    EXPECT_EQ(CB(GetValues, h_, in, "C", 0, 4, range), 4);
    EXPECT_EQ(range[3], 13.5);
    EXPECT_EQ(CB(GetDataSourceValue, h_, "BaseDati"), 5);
    // The security itself reads its own history whatever the slot.
    const VelqStudyHandle hs = host_->HandleOf(*sec_);
    // Slot 0 is invalid for the probe, but the security answers from its own history whatever the
    // slot. Bar 2's close is 10.5 + 2 = 12.5.
    EXPECT_EQ(CB(GetValue, hs, 0, "C", 2), 12.5);
    EXPECT_EQ(CB(GetSeriesDataCount, hs, 0), 4);
    double rif = 0;
    // For a security the call returns 1 and writes previous_reference. For the probe it returned 0
    // and left the output alone.
    EXPECT_EQ(CB(GetRifPrec, hs, &rif), 1);
    EXPECT_EQ(rif, 9.5);
}

TEST_F(CallbackTest, ParametersConvertByType) {
    EXPECT_EQ(CB(GetParamInteger, h_, "Valore"), 3); // 2.5 rounds to 3
    EXPECT_EQ(CB(GetParamDouble, h_, "Valore"), 2.5);
    EXPECT_EQ(CB(GetParamBoolean, h_, "Ok"), 1);
    EXPECT_STREQ(CB(GetParamPChar, h_, "Descr"), "hello");
    CB(SetParamDouble, h_, "Valore", 0.125);
    EXPECT_EQ(CB(GetParamDouble, h_, "Valore"), 0.125);
    // Set with a real number, the flag "Ok" keeps 1. Set with an integer just below, it is
    // cleared.
    CB(SetParamDouble, h_, "Ok", 7.0); // a flag is not a real: unchanged
    EXPECT_EQ(CB(GetParamInteger, h_, "Ok"), 1);
    CB(SetParamInteger, h_, "Ok", 0);
    EXPECT_EQ(CB(GetParamBoolean, h_, "Ok"), 0);
    // The 200-character text is kept only up to 49 characters.
    CB(SetParamPChar, h_, "Descr", std::string(200, 'a').c_str()); // cut to the field
    EXPECT_EQ(std::string(CB(GetParamPChar, h_, "Descr")), std::string(49, 'a'));
    // Setting from text accepts "1e12". The integer read then clamps to the largest 32-bit value
    // instead of wrapping.
    ASSERT_TRUE(host_->SetParam(*probe_, "Valore", "1e12"));
    EXPECT_EQ(CB(GetParamInteger, h_, "Valore"), 2147483647);
}

TEST_F(CallbackTest, SeriesWritesStayInsideTheSeries) {
    const int out = CB(GetSeriesData, h_, "Out");
    // The output is still empty, so there is no last point to change and the count stays 0.
    CB(SetLastYValue, h_, out, 5.0); // empty: ignored
    EXPECT_EQ(CB(GetSeriesDataCount, h_, out), 0);
    CB(AddXYValue, h_, out, 1.0, 2.0);
    // Index 1 does not exist while the series holds one point. Index 0 replaces (1, 2) with (1.5,
    // 3), and SetLastYValue then turns that 3 into 4.
    CB(SetXYValue, h_, out, 9.0, 9.0, 1); // outside: ignored
    CB(SetXYValue, h_, out, 1.5, 3.0, 0);
    CB(SetLastYValue, h_, out, 4.0);
    const double xs[] = {2, 3};
    const double ys[] = {5, 6};
    // AddXYValues appends both points and returns the number appended. The series ends as x =
    // {1.5, 2, 3} and y = {4, 5, 6}.
    EXPECT_EQ(CB(AddXYValues, h_, out, xs, ys, 2), 2);
    const HostSeries& s = *host_->FindSeries("PRB1_Line_1");
    EXPECT_EQ(s.x, (std::vector<double>{1.5, 2, 3}));
    EXPECT_EQ(s.y, (std::vector<double>{4, 5, 6}));
    // Work area: resized keeping its content.
    auto* area = static_cast<unsigned char*>(CB(DimWorkArea, h_, 8));
    ASSERT_NE(area, nullptr);
    area[7] = 42;
    area = static_cast<unsigned char*>(CB(DimWorkArea, h_, 4096));
    EXPECT_EQ(area[7], 42);
    EXPECT_EQ(area[4095], 0);
    EXPECT_EQ(CB(GetWorkArea, h_), area);
}

TEST_F(CallbackTest, SecurityOverridesAreWhatOtherStudiesRead) {
    const VelqStudyHandle hs = host_->HandleOf(*sec_);
    const int in = CB(GetSeriesData, h_, "BaseDati");
    // Overrides the close of bar 3 as other studies see it. The security's own reads stay raw at
    // 13.5.
    CB(SetValuesSerie, hs, 0, -1.0, 55.0, "C", 3);
    // Bar 3's volume stays 1000 × 4 = 4000 for readers.
    CB(SetValuesSerie, hs, 0, -1.0, 1.0, "V", 3); // volume is never overridden
    CB(SetValuesSerie, hs, 0, -1.0, 1.0, "C", 9); // outside the history: ignored
    EXPECT_EQ(CB(GetValue, h_, in, "C", 3), 55.0);
    EXPECT_EQ(CB(GetValue, h_, in, "V", 3), 4000.0);
    EXPECT_EQ(CB(GetValue, hs, 0, "C", 3), 13.5); // its own reads stay raw
    // After the overrides are cleared and the security is recalculated live, the probe reads the
    // raw close again. The four bars remain in the history.
    CB(SeriesDataClear, hs, nullptr);
    host_->Recalc(*sec_, kRecalcLive); // the host redraws the security's series
    EXPECT_EQ(CB(GetValue, h_, in, "C", 3), 13.5);
    EXPECT_EQ(host_->Data(*sec_)->Count(), 4u); // the history itself is kept
}

TEST_F(CallbackTest, LinkedStudyTakesColourAndPlacement) {
    // A "$" prefix is read as hex and plain digits as decimal, with surrounding spaces allowed.
    // Words are rejected, and so are nine hex digits, which do not fit 32 bits.
    EXPECT_EQ(ColorFromAbiText("$0050D050"), 0x0050D050u);
    EXPECT_EQ(ColorFromAbiText(" 255 "), 255u);
    EXPECT_EQ(ColorFromAbiText("green"), std::nullopt);
    EXPECT_EQ(ColorFromAbiText("$123456789"), std::nullopt);
    // The linked study is placed on the caller, PRB1, and its first line takes the given colour
    // and is dotted. GetStudioPosName reports that placement.
    const VelqStudyHandle linked = CB(CreateLinkedStudio, h_, "MMO", "$005050FF");
    HostedStudy* s = host_->FromHandle(linked);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->placement, "PRB1");
    EXPECT_EQ(s->lines[0].series->color, 0x005050FFu);
    EXPECT_TRUE(s->lines[0].series->dotted);
    EXPECT_STREQ(CB(GetStudioPosName, linked), "PRB1");
    // A colour text that cannot be parsed still creates the study, but its line is not dotted.
    const VelqStudyHandle plain = CB(CreateLinkedStudio, h_, "MMO", "not a colour");
    EXPECT_EQ(host_->FromHandle(plain)->lines[0].series->dotted, false);
}

} // namespace
} // namespace velq
