#pragma once
// A chart's studies over a small fixed history (the real indicator library): the security,
// its volume and a moving average, in a daily, an intraday or the tick-by-tick period.
#include "base/ole_date.h"
#include "charts/history/chart_period.h"
#include "charts/history/data_collection.h"
#include "charts/studies/studio_manager.h"
#include "plugin_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace velq::test {

inline double Ole(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DateTimeParts p;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    p.second = s;
    return *EncodeOleDate(p);
}

inline const char* kCode = "11_TAALN";

class FixedChart {
    // Declared first: the manager's studies use the types until it is destroyed.
    ProgramFolder folder_;
    std::unique_ptr<TTypeManager> types_;

public:
    explicit FixedChart(int period) {
        folder_.Add(VELQ_INDICATORS_SO, "GrafDLL", "libIndicators.so");
        types_ = std::make_unique<TTypeManager>(folder_.Path(), 999);
        // The chart window's compact axis: a point's x is its bar index.
        manager = std::make_unique<TStudioManager>(*types_, false, StudyHostOptions{false});
        histories.SetPeriod(period);
        sec = manager->AddStudy("SEC");
        sec->Code = kCode;
        sec->Description = "TAAL & NORD <SpA>";
        manager->Activate(*sec);
        vol = manager->AddStudy("VOL");
        vol->Code = kCode;
        manager->Activate(*vol);
        average = manager->AddStudy("MMO");
        manager->LinkInput(*average, "BaseDati", "SEC1_Line_1", 1);
        manager->Host().SetParam(*average->Host, "Periodo", "2");
        manager->Activate(*average);
        Fill(period);
        manager->RecalcSecurity(*histories.FindSet(kCode), kRecalcFull);
    }

    TMyDataSet& Set() { return *histories.FindSet(kCode); }

    TMyDataCollection histories;
    std::unique_ptr<TStudioManager> manager;
    TStudio* sec = nullptr;
    TStudio* vol = nullptr;
    TStudio* average = nullptr;

private:
    void Fill(int period) {
        if (period == kPeriodTick) {
            // volume, price, time
            histories.AddTrade(kCode, true, 1500, 1234.5, Ole(2024, 3, 1, 9, 0, 1));
            histories.AddTrade(kCode, true, 0, 1234.25, Ole(2024, 3, 1, 9, 0, 7));
            histories.AddTrade(kCode, true, 2500000, 1240, Ole(2024, 3, 1, 9, 1, 30));
            return;
        }
        const bool intraday = IsIntraday(period);
        const double t0 = intraday ? Ole(2024, 3, 1, 9, 0) : Ole(2024, 2, 28);
        const double step = intraday ? 5.0 / 1440 : 1.0;
        // volume, average, close, low, high, open, time
        histories.AddBar(kCode, 1500, 1234.4, 1234.5, 1230, 1236.75, 1231.125, t0);
        histories.AddBar(kCode, 0, 0.98765, 0.9876, 0.5, 1.25, 1, t0 + step);
        histories.AddBar(kCode, 2500000, 1000, 1000, 999.9999, 1000.0001, 1000, t0 + 2 * step);
        histories.AddBar(kCode, 42, 12.3, 12.34, 12, 13, 12.5, t0 + 3 * step);
    }
};

// Compares text with a golden file byte for byte. VELQ_WRITE_GOLDEN=1 rewrites the file
// instead (run once after a deliberate change, then review the diff).
inline void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(VELQ_GOLDEN_DIR) + "/" + name;
    if (std::getenv("VELQ_WRITE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden file " << name;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "differs from " << name;
}

} // namespace velq::test
