// The library's shared routines on their own: the averaging engine, the exponential step
// and its inverse, percentage change, extreme scans, the queue, data-source selection
// and the reference lines.
#include "indicators/extremes.h"
#include "indicators/fifo.h"
#include "indicators/frame_math.h"
#include "indicators/media_mobile.h"
#include "indicators/reference_lines.h"
#include "indicators/source.h"

#include <cmath>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velq::ind {
namespace {

TEST(FrameMath, EmaUndoInvertsEmaNext) {
    // n runs 2, 9, 16 and on to 58; stepping 103.25 with 97.5 and undoing the step must give
    // 103.25 back.
    for (int n = 2; n <= 60; n += 7) {
        const double e = 103.25;
        EXPECT_NEAR(EmaUndo(n, EmaNext(n, e, 97.5), 97.5), e, 1e-9) << n;
    }
    // Period 1: the average is the last value; undoing must not divide by zero.
    EXPECT_EQ(EmaNext(1, 5, 8), 8);
    // EmaUndo(1, 8, 8) must be finite, and stepping it with 3 at period 1 still gives 3.
    EXPECT_TRUE(std::isfinite(EmaUndo(1, 8, 8)));
    EXPECT_EQ(EmaNext(1, EmaUndo(1, 8, 8), 3), 3);
}

TEST(FrameMath, PercentAndPointChange) {
    struct Case {
        double old_value, new_value, expected;
    };
    // Equal values and the 1e-7 difference read as exactly 0; a base of 0 or 1e-7 gives 100; the
    // sign follows the plain ratio, so -10 to -12 is +20.
    for (const Case c :
         {Case{10, 10, 0}, Case{10, 10.0000001, 0}, Case{0, 5, 100}, Case{0.0000001, 5, 100},
          Case{10, 12, 20}, Case{-10, -12, 20}, Case{50, 25, -50}})
        EXPECT_DOUBLE_EQ(PercentChange(c.old_value, c.new_value), c.expected)
            << c.old_value << " -> " << c.new_value;
    // PointChange is the new value minus the old, 10 - 3; in these cases TrueRange is the span of
    // all three values: 12 - 10 and 15 - 11.
    EXPECT_EQ(PointChange(3, 10), 7);
    EXPECT_EQ(TrueRange(10, 11, 12), 2);
    EXPECT_EQ(TrueRange(15, 11, 12), 4);
}

// Feeds values through Next, replacing the value at `tick` by `changed` through Recalc,
// and returns every result.
std::vector<double> Feed(TMediaMobile ma, const std::vector<double>& v, int tick, double changed) {
    // ma is taken by value, so every call starts from the same configured object and no state
    // carries between runs.
    std::vector<double> data = v;
    std::vector<double> out;
    for (int a = 0; a < static_cast<int>(v.size()); ++a) {
        // Next gets a reader for earlier inputs, and data holds the current values it reads.
        double r = ma.Next(a, data[a], [&](int j) { return data[j]; });
        if (a == tick) {
            // Recalc gets the new value and the one it replaces; data is updated only afterwards,
            // so later Next calls read the changed value.
            r = ma.Recalc(a, changed, data[a]);
            data[a] = changed;
        }
        out.push_back(r);
    }
    return out;
}

TEST(MediaMobile, RecalcEqualsFeedingTheNewValueForEveryKindAndPoint) {
    const std::vector<double> v = {5, 7, 6, 9, 12, 11, 10, 14, 13, 15, 17, 16};
    for (int kind = 0; kind < 4; ++kind) {
        for (int period : {1, 2, 3, 4, 5}) {
            for (int tick = 0; tick < static_cast<int>(v.size()); ++tick) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " period " + std::to_string(period) +
                             " tick " + std::to_string(tick));
                TMediaMobile ma;
                ma.Configure(period, kind);
                std::vector<double> changed = v;
                // Each point in turn is raised by 4.5, and every result of the ticked run must
                // match a fresh run over the changed series.
                changed[tick] = v[tick] + 4.5;
                const auto ticked = Feed(ma, v, tick, changed[tick]);
                // A tick of -1 never matches, so this run feeds the changed series plainly.
                const auto fresh = Feed(ma, changed, -1, 0);
                for (std::size_t i = 0; i < v.size(); ++i)
                    EXPECT_NEAR(ticked[i], fresh[i], 1e-9) << i;
            }
        }
    }
}

TEST(MediaMobile, TriangularLengths) {
    struct Case {
        int period, n1, n2;
    };
    // n1 is period / 2 rounded up and n2 is period / 2 rounded down plus 1, so n1 + n2 = period +
    // 1: 10 gives 5 and 6.
    for (const Case c : {Case{4, 2, 3}, Case{5, 3, 3}, Case{1, 1, 1}, Case{10, 5, 6}}) {
        TMediaMobile ma;
        ma.Configure(c.period, kMaTriangular);
        EXPECT_EQ(ma.n1, c.n1);
        EXPECT_EQ(ma.n2, c.n2);
    }
    TMediaMobile bad;
    bad.Configure(0, kMaSimple); // a period below 1 counts as 1
    EXPECT_EQ(bad.n, 1);
}

TEST(Extremes, ZeroAndNegativeValuesAreOrdinaryValues) {
    const std::vector<double> v = {-3, 0, -1, -7, 2, -2};
    auto at = [&](int i) { return v[static_cast<std::size_t>(i)]; };
    // 99 never appears in v, so these scans walk their whole range; bounds are inclusive, so 0..3
    // covers -3, 0, -1, -7 and its high is 0.
    EXPECT_EQ(LowestScan(at, 0, 5, 99), -7);
    EXPECT_EQ(HighestScan(at, 0, 5, 99), 2);
    EXPECT_EQ(HighestScan(at, 0, 3, 99), 0);
    EXPECT_EQ(LowestScan(at, 4, 5, 99), -2);
    const std::vector<double> zeros = {0, 0, 5, 3};
    auto z = [&](int i) { return zeros[static_cast<std::size_t>(i)]; };
    EXPECT_EQ(LowestScan(z, 0, 3, 99), 0); // 0 is a real low, not "unset"
    // The walk stops once the previous extreme is met again.
    int reads = 0;
    auto counted = [&](int i) {
        ++reads;
        return v[static_cast<std::size_t>(i)];
    };
    // 2 is the previous extreme here and index 4 holds it, so the walk stops there.
    EXPECT_EQ(HighestScan(counted, 0, 5, 2), 2);
    EXPECT_EQ(reads, 3); // newest value, index 5, index 4
}

TEST(Fifo, EmptyQueueAnswersZero) {
    TFIFO q;
    // Pop and ReplaceLast on an empty queue both return 0.
    EXPECT_EQ(q.Pop(), 0);
    EXPECT_EQ(q.ReplaceLast(4), 0);
    q.Push(1);
    q.Push(2);
    // ReplaceLast returns the value it replaced, 2, and keeps the order: 1 comes out before 5.
    EXPECT_EQ(q.ReplaceLast(5), 2);
    EXPECT_EQ(q.Pop(), 1);
    EXPECT_EQ(q.Pop(), 5);
    EXPECT_EQ(q.Pop(), 0);
    q.Push(3);
    q.Clear();
    EXPECT_EQ(q.Pop(), 0);
}

TEST(Source, CodesSelectFieldsAndChangeLetters) {
    struct Case {
        int code;
        Reader reader;
        const char* letters;
        Reader second;
    };
    // Code 0 and the unlisted 10 read Y as a source but V through SelectReader, while code 1 reads
    // Y both ways; the letters name the fields a composite price uses, HLC or HL.
    const Case cases[] = {
        {0, Reader::Y, "Y", Reader::V},
        {1, Reader::Y, "Y", Reader::Y},
        {2, Reader::O, "O", Reader::O},
        {3, Reader::H, "H", Reader::H},
        {4, Reader::L, "L", Reader::L},
        {5, Reader::C, "C", Reader::C},
        {6, Reader::Typical, "HLC", Reader::Typical},
        {7, Reader::Median, "HL", Reader::Median},
        {8, Reader::Weighted, "HLC", Reader::Weighted},
        {9, Reader::V, "V", Reader::V},
        {10, Reader::Y, "Y", Reader::V},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Source s = SelectSource(c.code);
        EXPECT_EQ(s.reader, c.reader);
        EXPECT_STREQ(s.letters, c.letters);
        EXPECT_EQ(SelectReader(c.code), c.second);
    }
}

// A callback table that records what AddReferenceLine asks of the host.
struct Recorder {
    // Every host call in order, as text.
    std::vector<std::string> calls;
    // Handle the next create returns; starts at 100 and counts up.
    VelqStudyHandle next = 100;
};
// The callbacks are plain functions, so they reach the test's recorder through this pointer, set
// at the start of the test and cleared at its end.
Recorder* g_recorder = nullptr;

VelqStudyHandle RecordCreate(VelqHostContext*, VelqStudyHandle, const char* code,
                             const char* color) {
    g_recorder->calls.push_back(std::string("create ") + code + " " + color);
    return g_recorder->next++;
}
uint8_t RecordActivate(VelqHostContext*, VelqStudyHandle h) {
    g_recorder->calls.push_back("activate " + std::to_string(h));
    return 1;
}
void RecordText(VelqHostContext*, VelqStudyHandle h, const char* name, const char* text) {
    g_recorder->calls.push_back(std::to_string(h) + " " + name + "=" + text);
}
void RecordDouble(VelqHostContext*, VelqStudyHandle h, const char* name, double v) {
    // int(v) truncates, so only whole levels such as 70 log as written.
    g_recorder->calls.push_back(std::to_string(h) + " " + name + "=" + std::to_string(int(v)));
}

TEST(ReferenceLines, AddedOnceAfterAFullInit) {
    Recorder recorder;
    g_recorder = &recorder;
    TStudioCallbacks table;
    // Zeroing the table leaves every callback not assigned below null.
    std::memset(&table, 0, sizeof table);
    table.SlotCount = 40;
    table.CreateLinkedStudio.fn = &RecordCreate;
    table.ActivateStudio.fn = &RecordActivate;
    table.SetParamPChar.fn = &RecordText;
    table.SetParamDouble.fn = &RecordDouble;
    HostApi host(&table, 7);
    std::uint8_t full = 1;
    const ReferenceLine upper{70, "$0050D050", "RSI top-line"};
    const ReferenceLine lower{30, "$005050FF", "RSI bottom-line"};
    AddReferenceLinesOnce(host, full, upper, lower);
    AddReferenceLinesOnce(host, full, upper, lower); // a second Reset without a full Init
    // Each line is created with its colour, given Descr and Valore, then activated, upper first;
    // the second call adds nothing, so handles stop at 101.
    EXPECT_THAT(recorder.calls, ::testing::ElementsAre(
                                    "create HLN $0050D050", "100 Descr=RSI top-line",
                                    "100 Valore=70", "activate 100", "create HLN $005050FF",
                                    "101 Descr=RSI bottom-line", "101 Valore=30", "activate 101"));
    g_recorder = nullptr;
}

} // namespace
} // namespace velq::ind
