// The zero-copy slots seen from the host: a study writing through a window gets exactly
// its points; a faulty one (stale window, writes past it, bad count, values that are not
// finite, a window never committed) is refused with a message for that study and leaves
// its series and every other study as they were. A study built for the first version of
// the contract still loads and computes what the current library computes.
#include "charts/studies/study_host.h"
#include "plugin_fixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace velq {
namespace {

using test::ProgramFolder;
using ::testing::Contains;
using ::testing::HasSubstr;

// Builds n bars one time unit apart from 45000. Each bar's close is v = 10 + (i*7 % 5) + i*0.25,
// so the prices wobble instead of rising evenly: i=0 gives 10, i=1 gives 12.25, i=2 gives 14.5 and
// i=3 gives 11.75. The other fields are open v, high v+1, low v-1, volume 100+i and a last field
// equal to v.
SecurityData Bars(int n) {
    SecurityData d;
    for (int i = 0; i < n; ++i) {
        const double v = 10 + (i * 7 % 5) + i * 0.25;
        d.Append(Bar{45000.0 + i, v, v + 1, v - 1, v, 100.0 + i, v});
    }
    return d;
}

// Each test starts with the indicator library and four window libraries in one program folder, and
// a security holding 50 bars that is already computed. Studies are then added and linked to that
// security's first line.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        folder_.Add(VELQ_PROBE_WINDOW, "GrafDLL", "window.so");
        folder_.Add(VELQ_PROBE_OLD_ABI, "GrafDLL", "old.so");
        folder_.Add(VELQ_PROBE_WINDOW_V3, "GrafDLL", "window3.so");
        folder_.Add(VELQ_PROBE_WINDOW_V4, "GrafDLL", "window4.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), 999);
        host_ = std::make_unique<StudyHost>(*types_);
        sec_ = host_->AddStudy("SEC");
        host_->SetData(*sec_, Bars(50));
        // The security is computed before any study is linked, so its first line holds the 50 bars
        // that linked studies read.
        host_->Recalc(*sec_, kRecalcFull);
    }

    // The mode, when given, goes into the study's "Modo" parameter, which picks how that library
    // writes its window. Every study reads its "BaseDati" input from the security's first line.
    HostedStudy* Add(const char* code, const char* mode = nullptr) {
        HostedStudy* s = host_->AddStudy(code);
        EXPECT_NE(s, nullptr) << code;
        if (mode != nullptr)
            EXPECT_TRUE(host_->SetParam(*s, "Modo", mode));
        EXPECT_TRUE(host_->LinkInput(*s, "BaseDati", "SEC1_Line_1", 1));
        return s;
    }

    // Returns the series behind a study's first line, which is where every library used here
    // writes its result.
    static const HostSeries& Out(const HostedStudy& s) { return *s.lines[0].series; }

    ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;
    std::unique_ptr<StudyHost> host_;
    HostedStudy* sec_ = nullptr;
};

// In mode "ok", every output point takes the security's x and twice its y, all written through a
// single window.
TEST_F(WindowTest, AWindowCommittedInFullBecomesTheSeries) {
    HostedStudy* s = Add("WPR", "ok");
    host_->Recalc(*s, kRecalcFull);
    EXPECT_TRUE(host_->Errors().empty()) << host_->LastError();
    const SecurityData& d = *host_->Data(*sec_);
    ASSERT_EQ(Out(*s).Count(), d.Count());
    ASSERT_EQ(Out(*s).x.size(), d.Count()); // nothing of the window's guard is left
    for (std::size_t i = 0; i < d.Count(); ++i) {
        EXPECT_EQ(Out(*s).x[i], d.Raw(Field::X, i));
        EXPECT_EQ(Out(*s).y[i], 2 * d.Raw(Field::Y, i));
    }
}

// Each mode commits a window in one particular bad way. It must add the given error to the host's
// errors and, when a message is listed, exactly one message naming the study and its line.
TEST_F(WindowTest, FaultyCommitsAreRefusedAndChangeNothingElse) {
    struct Case {
        const char* mode;
        const char* error;
        const char* message; // empty: no message expected
    };
    const Case cases[] = {
        {"stale", "CommitSeriesWindow: stale window", "finestra di scrittura non piu' valida"},
        {"changed", "CommitSeriesWindow: stale window", "finestra di scrittura non piu' valida"},
        {"overrun", "CommitSeriesWindow: write past the window",
         "scrittura oltre la fine della finestra"},
        {"nan", "CommitSeriesWindow: value not finite", "valori non numerici o infiniti"},
        {"inf", "CommitSeriesWindow: value not finite", "valori non numerici o infiniti"},
        {"count", "CommitSeriesWindow: invalid count", "numero di punti fuori dalla finestra"},
        {"negative", "CommitSeriesWindow: invalid count", "numero di punti fuori dalla finestra"},
        {"uncommitted", "CommitSeriesWindow: window not committed",
         "finestra di scrittura non piu' valida"},
        {"bad-window", "OpenSeriesWindow: invalid index", ""},
        {"bad-view", "GetSeriesView: invalid seriesdata", ""},
    };
    // A sound study computed before and after the faulty one must not notice it.
    HostedStudy* before = Add("MMO");
    host_->Recalc(*before, kRecalcFull);
    // The values are copied out, so later checks compare against numbers and not against storage
    // the host might still change.
    const std::vector<double> expected = Out(*before).y.ToVector();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh study for each case starts from an empty series, so the kept count below depends
        // only on this case.
        HostedStudy* bad = Add("WPR", c.mode);
        // Diagnostics are cleared first, so Errors and Messages hold only what this recalculation
        // produced.
        host_->ClearDiagnostics();
        host_->Recalc(*bad, kRecalcFull);
        EXPECT_THAT(host_->Errors(), Contains(c.error));
        if (c.message[0] != 0) {
            ASSERT_EQ(host_->Messages().size(), 1u);
            // The message text is the study name, then the refused series' name, then the reason
            // checked on the next line.
            EXPECT_THAT(host_->Messages()[0], HasSubstr(bad->name + ": Valori di " +
                                                        Out(*bad).Name() + " rifiutati: "));
            EXPECT_THAT(host_->Messages()[0], HasSubstr(c.message));
        }
        // "changed" wrote one point with a classic call after its window went away.
        const std::size_t kept = std::string(c.mode) == "changed" ? 1 : 0;
        // A refusal leaves the count, the stored x and the open window exactly as they were before
        // the window opened.
        EXPECT_EQ(Out(*bad).Count(), kept);
        EXPECT_EQ(Out(*bad).x.size(), kept);
        EXPECT_FALSE(Out(*bad).HasWindow());
        // A study computed after the fault, and the one computed before it, must both match the
        // snapshot, which shows the refusal touched no other series.
        HostedStudy* after = Add("MMO");
        host_->Recalc(*after, kRecalcFull);
        EXPECT_EQ(Out(*after).y, expected);
        EXPECT_EQ(Out(*before).y, expected);
        // Both studies are removed, so the next case starts with only the security and "before" on
        // the host.
        host_->RemoveStudy(after);
        host_->RemoveStudy(bad);
    }
}

// Drives one series directly, with no host, to watch the counts during a window and after it.
TEST_F(WindowTest, ARefusedRewriteKeepsTheEarlierPoints) {
    // A window over points already there replaces them only when its commit is accepted.
    HostSeries series("S_Line_1", VELQ_LINE_FAST);
    // Five points, x 0..4 and y 0, 10, 20, 30, 40.
    for (int i = 0; i < 5; ++i)
        series.Append(i, 10.0 * i);
    double* x = nullptr;
    double* y = nullptr;
    ASSERT_TRUE(series.OpenWindow(3, 6, x, y));
    // While a window is open, the count shows only the points before its start.
    EXPECT_EQ(series.Count(), 3u);
    x[0] = 3;
    y[0] = std::numeric_limits<double>::infinity();
    // Committing a non-finite value is refused, and all five earlier values come back.
    EXPECT_EQ(series.CommitWindow(series.Generation(), 1), WindowFault::kNotFinite);
    EXPECT_EQ(series.y, (std::vector<double>{0, 10, 20, 30, 40}));
    ASSERT_TRUE(series.OpenWindow(3, 6, x, y));
    const std::uint32_t g = series.Generation();
    x[0] = 3;
    y[0] = -1;
    // An accepted commit of one point from index 3 leaves a count of 3 + 1 = 4, so the old point 4
    // (y 40) is dropped.
    EXPECT_EQ(series.CommitWindow(g, 1), WindowFault::kNone);
    EXPECT_EQ(series.y, (std::vector<double>{0, 10, 20, -1}));
    // Each accepted commit moves the generation, so a window or view taken before it counts as
    // stale.
    EXPECT_NE(series.Generation(), g);
    // A window can start at most at the current count, which is 4 here.
    EXPECT_FALSE(series.OpenWindow(5, 6, x, y)); // beyond the count
}

// Columns handed out by ColumnOf carry a generation. Any change to the data behind them gives a
// different one, so a reader must ask again after each change.
TEST_F(WindowTest, ViewsFollowTheSeriesGeneration) {
    HostedStudy* s = Add("WPR", "ok");
    SeriesColumn before;
    const char* reason = nullptr;
    ASSERT_TRUE(host_->ColumnOf(*s, 1, Field::Y, before, reason)); // slot 1: its own line
    host_->Recalc(*s, kRecalcFull);
    SeriesColumn after;
    ASSERT_TRUE(host_->ColumnOf(*s, 1, Field::Y, after, reason));
    // The recalculation replaced the study's line, so its generation changed.
    EXPECT_NE(before.generation, after.generation);
    EXPECT_EQ(after.count, 50u);
    SeriesColumn input;
    ASSERT_TRUE(host_->ColumnOf(*s, s->SlotOf("BaseDati"), Field::C, input, reason));
    // Rewrites the last bar (index 49), setting its close to 1.5.
    host_->Data(*sec_)->ReplaceLast(Bar{45049, 1, 2, 0.5, 1.5, 10, 1.2});
    SeriesColumn changed;
    ASSERT_TRUE(host_->ColumnOf(*s, s->SlotOf("BaseDati"), Field::C, changed, reason));
    EXPECT_NE(input.generation, changed.generation);
    // The new column reads the rewritten close straight away.
    EXPECT_EQ(changed.data[49], 1.5);
}

// A study built for the first contract is compared, point by point, with the current library's
// study given a period of 3.
TEST_F(WindowTest, AStudyOfTheFirstContractComputesAsTheCurrentLibrary) {
    ASSERT_NE(types_->FindType("OLD"), nullptr);
    HostedStudy* old = Add("OLD");
    HostedStudy* sma = Add("MMO");
    ASSERT_TRUE(host_->SetParam(*sma, "Periodo", "3"));
    // RecalcSecurity recomputes the security and every study linked to it, unlike Recalc, which
    // computes one study.
    host_->RecalcSecurity(*sec_, kRecalcFull);
    EXPECT_TRUE(host_->Errors().empty()) << host_->LastError();
    // 50 bars less the first two give 48 points.
    ASSERT_EQ(Out(*old).Count(), 48u);
    EXPECT_EQ(Out(*old).x, Out(*sma).x);
    for (std::size_t i = 0; i < Out(*old).Count(); ++i)
        EXPECT_NEAR(Out(*old).y[i], Out(*sma).y[i], 1e-12);
    // A live tick and a new bar go through the classic incremental entry points.
    host_->Data(*sec_)->ReplaceLast(Bar{45049, 20, 21, 19, 20, 100, 20});
    host_->RecalcSecurity(*sec_, kRecalcLive);
    host_->Data(*sec_)->Append(Bar{45050, 22, 23, 21, 22, 100, 22});
    // After one bar is appended there are 51 bars, so both studies hold 51 - 2 = 49 points.
    host_->RecalcSecurity(*sec_, kRecalcLive);
    ASSERT_EQ(Out(*old).Count(), 49u);
    ASSERT_EQ(Out(*sma).Count(), 49u);
    for (std::size_t i = 0; i < Out(*old).Count(); ++i)
        EXPECT_NEAR(Out(*old).y[i], Out(*sma).y[i], 1e-12);
}

// Line windows write only y and take x from the input. Mode "line-shifted" starts two input points
// in.
TEST_F(WindowTest, LineWindowsTakeTheInputsXAndAStudyOfTheThirdContractComputesTheSame) {
    HostedStudy* v3 = Add("WP3", "ok");
    HostedStudy* v4 = Add("WP4", "line-ok");
    HostedStudy* shifted = Add("WP4", "line-shifted");
    host_->RecalcSecurity(*sec_, kRecalcFull);
    EXPECT_TRUE(host_->Errors().empty()) << host_->LastError();
    const SecurityData& d = *host_->Data(*sec_);
    ASSERT_EQ(Out(*v4).Count(), d.Count());
    ASSERT_EQ(Out(*v4).y.size(), d.Count()); // nothing of the window's guard is left
    // The study of the third contract and the line window give identical x and y.
    EXPECT_EQ(Out(*v4).x, Out(*v3).x);
    EXPECT_EQ(Out(*v4).y, Out(*v3).y);
    // The shifted study holds 50 - 2 = 48 points, and point k matches input point k + 2.
    ASSERT_EQ(Out(*shifted).Count(), d.Count() - 2);
    for (std::size_t k = 0; k < Out(*shifted).Count(); ++k) {
        EXPECT_EQ(Out(*shifted).x[k], d.Raw(Field::X, k + 2));
        EXPECT_EQ(Out(*shifted).y[k], 2 * d.Raw(Field::Y, k + 2));
    }
}

// The same refusal checks as for series windows, applied to line windows.
TEST_F(WindowTest, FaultyLineWindowsAreRefusedAndChangeNothingElse) {
    struct Case {
        const char* mode;
        const char* error;
        const char* message; // empty: no message expected
    };
    const Case cases[] = {
        {"line-stale", "CommitLineWindow: stale window", "finestra di scrittura non piu' valida"},
        {"line-overrun", "CommitLineWindow: write past the window",
         "scrittura oltre la fine della finestra"},
        {"line-nan", "CommitLineWindow: value not finite", "valori non numerici o infiniti"},
        {"line-count", "CommitLineWindow: invalid count", "numero di punti fuori dalla finestra"},
        {"line-uncommitted", "CommitLineWindow: window not committed",
         "finestra di scrittura non piu' valida"},
        {"line-classic-commit", "CommitSeriesWindow: stale window",
         "finestra di scrittura non piu' valida"},
        {"line-bad", "OpenLineWindow: invalid index", ""},
    };
    HostedStudy* before = Add("MMO");
    host_->Recalc(*before, kRecalcFull);
    const std::vector<double> expected = Out(*before).y.ToVector();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HostedStudy* bad = Add("WP4", c.mode);
        host_->ClearDiagnostics();
        host_->Recalc(*bad, kRecalcFull);
        // In "line-classic-commit", a line window closed with the series commit is refused as
        // stale.
        EXPECT_THAT(host_->Errors(), Contains(c.error));
        if (c.message[0] != 0) {
            ASSERT_EQ(host_->Messages().size(), 1u);
            EXPECT_THAT(host_->Messages()[0], HasSubstr(bad->name + ": Valori di " +
                                                        Out(*bad).Name() + " rifiutati: "));
            EXPECT_THAT(host_->Messages()[0], HasSubstr(c.message));
        } else {
            // Here an empty message means the host must show no message at all.
            EXPECT_TRUE(host_->Messages().empty());
        }
        // Every refused line window leaves the series fully empty, with nothing stored in x or y.
        EXPECT_EQ(Out(*bad).Count(), 0u);
        EXPECT_EQ(Out(*bad).x.size(), 0u);
        EXPECT_EQ(Out(*bad).y.size(), 0u);
        EXPECT_FALSE(Out(*bad).HasWindow());
        HostedStudy* after = Add("MMO");
        host_->Recalc(*after, kRecalcFull);
        EXPECT_EQ(Out(*after).y, expected);
        EXPECT_EQ(Out(*before).y, expected);
        host_->RemoveStudy(after);
        host_->RemoveStudy(bad);
    }
    // Each bad opening is refused on its own (the last two for their own reasons).
    HostedStudy* bad = Add("WP4", "line-bad");
    host_->ClearDiagnostics();
    host_->Recalc(*bad, kRecalcFull);
    // std::count counts only entries equal to the whole string.
    EXPECT_EQ(std::count(host_->Errors().begin(), host_->Errors().end(),
                         "OpenLineWindow: invalid index"),
              4);
    EXPECT_THAT(host_->Errors(), Contains("OpenLineWindow: invalid seriesdata"));
    EXPECT_THAT(host_->Errors(), Contains("OpenLineWindow: NULL parameter"));
}

// Drives a line window directly. The fourth argument of OpenLineWindow is where the window starts
// in the input.
TEST_F(WindowTest, ALineWindowWhoseInputChangedIsRefusedAndRestored) {
    // Over points already there: a refused commit keeps them, an accepted one takes the
    // input's x as it is at the commit.
    HostSeries series("S_Line_1", VELQ_LINE_FAST);
    // Four points, x 0..3 and y 0, 10, 20, 30.
    for (int i = 0; i < 4; ++i)
        series.Append(i, 10.0 * i);
    const SharedColumn input_x = {100, 101, 102, 103, 104, 105};
    double* y = nullptr;
    ASSERT_TRUE(series.OpenLineWindow(2, 5, y, 7, 1, 1));
    // While the window is open, the count shows only the two points before its start.
    EXPECT_EQ(series.Count(), 2u);
    y[0] = y[1] = y[2] = -1;
    // The last argument is 8 here but was 7 at opening, so the commit is refused as stale.
    EXPECT_EQ(series.CommitLineWindow(series.Generation(), 3, &input_x, input_x.size(), 8),
              WindowFault::kStale);
    EXPECT_EQ(series.x, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(series.y, (std::vector<double>{0, 10, 20, 30}));
    ASSERT_TRUE(series.OpenLineWindow(2, 5, y, 7, 4, 1));
    y[0] = y[1] = y[2] = -1;
    // Shorter than when the window was opened: input points 4 .. 6 are not all there.
    EXPECT_EQ(series.CommitLineWindow(series.Generation(), 3, &input_x, input_x.size(), 7),
              WindowFault::kStale);
    // The refused commit puts back the earlier four points.
    EXPECT_EQ(series.y, (std::vector<double>{0, 10, 20, 30}));
    ASSERT_TRUE(series.OpenLineWindow(2, 5, y, 7, 1, 1));
    y[0] = y[1] = -1;
    // Two points taken from input index 1 land at series indices 2 and 3, with x 101 and 102, and
    // they replace the old points there.
    EXPECT_EQ(series.CommitLineWindow(series.Generation(), 2, &input_x, input_x.size(), 7),
              WindowFault::kNone);
    EXPECT_EQ(series.x, (std::vector<double>{0, 1, 101, 102}));
    EXPECT_EQ(series.y, (std::vector<double>{0, 10, -1, -1}));
}

// Puts each kind of non-finite value at positions 0, 5 and 8 of a nine-point window, in both a
// line window and a series window.
TEST(LineWindowColumns, EveryNonFiniteValueIsRefusedWhereverItStands) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    const SharedColumn input_x = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
    for (double v : bad)
        for (std::size_t at : {0u, 5u, 8u}) { // in the vector lanes and in the tail
            SCOPED_TRACE(::testing::Message() << v << " at " << at);
            HostSeries series("S_Line_1", VELQ_LINE_FAST);
            double* y = nullptr;
            // A nine-point line window starting at input point 0. The input has 11 values, so
            // every x the window needs is there.
            ASSERT_TRUE(series.OpenLineWindow(0, 9, y, 7, 0, 1));
            for (int k = 0; k < 9; ++k)
                y[k] = k;
            y[at] = v;
            EXPECT_EQ(series.CommitLineWindow(series.Generation(), 9, &input_x, input_x.size(), 7),
                      WindowFault::kNotFinite);
            // A refused first commit leaves the series empty. It stays empty when the series
            // window is opened next.
            EXPECT_EQ(series.Count(), 0u);
            double* x = nullptr;
            ASSERT_TRUE(series.OpenWindow(0, 9, x, y));
            for (int k = 0; k < 9; ++k)
                x[k] = y[k] = k;
            x[at] = v;
            EXPECT_EQ(series.CommitWindow(series.Generation(), 9), WindowFault::kNotFinite);
            EXPECT_EQ(series.Count(), 0u);
        }
}

// Tracks whether the line's x still shares storage with the input while points arrive in several
// different ways.
TEST(LineWindowColumns, CommittedPointsShareTheInputsXAndKeepTheirValues) {
    SharedColumn input_x = {100, 101, 102, 103, 104, 105};
    HostSeries series("S_Line_1", VELQ_LINE_FAST);
    double* y = nullptr;
    // Two chunks, then one point written the classic way: the line stays a view.
    ASSERT_TRUE(series.OpenLineWindow(0, 3, y, 7, 1, 1));
    y[0] = y[1] = y[2] = 1;
    ASSERT_EQ(series.CommitLineWindow(series.Generation(), 3, &input_x, input_x.size(), 7),
              WindowFault::kNone);
    // Then one point from input index 4, which is x 104.
    ASSERT_TRUE(series.OpenLineWindow(3, 4, y, 7, 4, 1));
    y[0] = 2;
    ASSERT_EQ(series.CommitLineWindow(series.Generation(), 1, &input_x, input_x.size(), 7),
              WindowFault::kNone);
    // A classic append whose x equals the next input value (105) keeps the line sharing the
    // input's storage.
    series.Append(105, 3);
    EXPECT_EQ(series.x, (std::vector<double>{101, 102, 103, 104, 105}));
    EXPECT_TRUE(series.x.SharesStoreWith(input_x));
    // A window that writes its own x over a shared line, with the input's values: still
    // a view; the input rewritten afterwards leaves the line's points as they were.
    double* x = nullptr;
    // Rewrites point 4 with the same x it already has. Only y changes, from 3 to 4, and x stays
    // shared.
    ASSERT_TRUE(series.OpenWindow(4, 5, x, y));
    x[0] = 105;
    y[0] = 4;
    ASSERT_EQ(series.CommitWindow(series.Generation(), 1), WindowFault::kNone);
    EXPECT_TRUE(series.x.SharesStoreWith(input_x));
    // The input is changed after the commits. The line still reads the five x values it held when
    // they were committed.
    input_x.Set(2, -7);
    input_x.Truncate(1);
    input_x.push_back(-8);
    EXPECT_EQ(series.x, (std::vector<double>{101, 102, 103, 104, 105}));
    EXPECT_EQ(series.y, (std::vector<double>{1, 1, 1, 2, 4}));
}

// Appends the same 30 bars as blocks of columns, in the order time, open, high, low, close,
// volume, average. The result must match appending them bar by bar.
TEST(SecurityColumns, BlockAppendsMatchBarAppendsAndExtendOverrides) {
    const SecurityData bars = Bars(30);
    std::vector<double> col[7];
    for (std::size_t i = 0; i < bars.Count(); ++i) {
        const Bar b = bars.BarAt(i);
        const double v[7] = {b.time, b.open, b.high, b.low, b.close, b.volume, b.average};
        for (int k = 0; k < 7; ++k)
            col[k].push_back(v[k]);
    }
    const SecurityData::Columns columns{col[0].data(), col[1].data(), col[2].data(),
                                        col[3].data(), col[4].data(), col[5].data(),
                                        col[6].data()};
    SecurityData d;
    // The range is half-open: points 0..19 first, then 20..29, for 30 points in all.
    d.AppendColumns(columns, 0, 20);
    ASSERT_TRUE(d.SetOverride(Field::C, 3, -5));
    // A block append must move the generation, just as a bar append does, so views taken before it
    // go stale.
    const std::uint32_t g = d.Generation();
    d.AppendColumns(columns, 20, 30);
    EXPECT_NE(d.Generation(), g);
    ASSERT_EQ(d.Count(), 30u);
    for (std::size_t i = 0; i < 30; ++i)
        for (Field f : {Field::X, Field::Y, Field::O, Field::H, Field::L, Field::C, Field::V})
            EXPECT_EQ(d.Raw(f, i), bars.Raw(f, i));
    // Effective returns the override set on point 3 before the second block was appended.
    EXPECT_EQ(d.Effective(Field::C, 3), -5);
    EXPECT_EQ(d.Effective(Field::C, 25), bars.Raw(Field::C, 25)); // new points start raw
}

} // namespace
} // namespace velq
