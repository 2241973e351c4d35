#pragma once
// Runs studies of the real indicator library through the real host: a price study and a
// volume study over a history, one study under test linked to them.
#include "charts/studies/study_host.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace velq::test {

// The types of the build's GrafDLL/ (loaded once per test program).
inline const TTypeManager& BuiltTypes() {
    static const TTypeManager types(VELQ_BIN_DIR, 999);
    return types;
}

// A positive random walk with consistent open/high/low/close, volume and average.
inline std::vector<Bar> RandomBars(int n, unsigned seed = 7, double start = 100) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.012);
    std::uniform_real_distribution<double> wick(0, 0.01);
    std::uniform_int_distribution<int> volume(1000, 90000);
    std::vector<Bar> bars;
    double price = start;
    for (int i = 0; i < n; ++i) {
        Bar b;
        b.time = 45000 + i;
        b.open = price;
        b.close = price * (1 + step(rng));
        b.high = std::max(b.open, b.close) * (1 + wick(rng));
        b.low = std::min(b.open, b.close) * (1 - wick(rng));
        b.volume = volume(rng);
        b.average = (b.high + b.low + b.close) / 3;
        bars.push_back(b);
        price = b.close;
    }
    return bars;
}

// Bars whose every field is the value itself (volume too).
inline std::vector<Bar> FlatBars(const std::vector<double>& values) {
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        bars.push_back(Bar{45000.0 + static_cast<double>(i), v, v, v, v, v, v});
    }
    return bars;
}

using Params = std::vector<std::pair<std::string, std::string>>;

class StudyRunner {
public:
    explicit StudyRunner(StudyHostOptions options = {}) : StudyRunner(BuiltTypes(), options) {}
    // Over other study types (a folder holding only some of the libraries).
    StudyRunner(const TTypeManager& types, StudyHostOptions options)
        : host_(types, options), price_(host_.AddStudy("SEC")), volume_(host_.AddStudy("VOL")) {}

    StudyHost& Host() { return host_; }
    HostedStudy& Price() { return *price_; }

    // Adds study code with params, its input linked to the price series (or the volume
    // series when the type takes only volume) reading data-source code source (-1: the
    // type's default).
    HostedStudy* Add(const std::string& code, const Params& params = {}, int source = -1) {
        HostedStudy* s = host_.AddStudy(code);
        EXPECT_NE(s, nullptr) << code;
        if (s == nullptr)
            return nullptr;
        for (const auto& [name, value] : params)
            EXPECT_TRUE(host_.SetParam(*s, name, value)) << name;
        for (const TRegParam& p : s->params) {
            if (p.ParamName[0] == 0 || p.ParamType != VELQ_PARAM_SOURCE)
                continue;
            const std::string series =
                p.SourceKind == 2 ? volume_->name + "_Volume_1" : price_->name + "_Line_1";
            EXPECT_TRUE(
                host_.LinkInput(*s, "BaseDati", series, source >= 0 ? source : p.SourceCode));
        }
        return s;
    }

    // Replaces the history and computes everything from the first point (mode 0).
    void Load(const std::vector<Bar>& bars) {
        SecurityData d;
        for (const Bar& b : bars)
            d.Append(b);
        host_.SetData(*price_, d);
        host_.SetData(*volume_, d);
        host_.RecalcSecurity(*volume_, kRecalcFull);
        host_.RecalcSecurity(*price_, kRecalcFull);
    }

    // Live updates: a new bar, or new values for the last bar, then an incremental pass.
    void Append(const Bar& bar) {
        host_.Data(*price_)->Append(bar);
        host_.Data(*volume_)->Append(bar);
        Live();
    }
    void ReplaceLast(const Bar& bar) {
        host_.Data(*price_)->ReplaceLast(bar);
        host_.Data(*volume_)->ReplaceLast(bar);
        Live();
    }
    void Live() {
        host_.RecalcSecurity(*volume_, kRecalcLive);
        host_.RecalcSecurity(*price_, kRecalcLive);
    }

    static const HostSeries& Line(const HostedStudy& s, const std::string& line_name) {
        for (const StudyLine& l : s.lines)
            if (l.line_name == line_name)
                return *l.series;
        ADD_FAILURE() << "no line " << line_name;
        static const HostSeries none("none", 0);
        return none;
    }

    // The line's values by input index (its x is the input date 45000 + index).
    static std::map<int, double> ByIndex(const HostedStudy& s, const std::string& line_name) {
        const HostSeries& l = Line(s, line_name);
        std::map<int, double> out;
        for (std::size_t i = 0; i < l.Count(); ++i)
            out[static_cast<int>(std::lround(l.x[i] - 45000))] = l.y[i];
        return out;
    }

private:
    StudyHost host_;
    HostedStudy* price_;
    HostedStudy* volume_;
};

inline bool Near(double a, double b, double rel = 1e-9) {
    return std::fabs(a - b) <= rel * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace velq::test
