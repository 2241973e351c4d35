#pragma once
// TMyDataSet: one instrument's price history in a chart's period (bars, or single trades
// for the tick-by-tick period), with the running sums of the live bar and the pending
// trade of the quote feed. Plain C++; times are OLE dates.
#include "charts/history/bar.h"
#include "charts/history/shared_column.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velq {

class TMyDataSet {
public:
    // Upper bound on bars of one history: an answer cannot grow memory without limit.
    static constexpr std::size_t kMaxBars = 8'000'000;
    static constexpr std::size_t kGrowStep = 1024; // capacities are multiples of it

    std::string Code;
    std::string Description;
    // The columns are shared, not copied, with the study host's history of the security
    // and the series drawn from it (they follow these columns, see SharedColumn).
    SharedColumn X, XIndex, O, H, L, C, Y, V;
    int Period = 0; // the period the bars are in
    // Moves on whenever bars other than the last are rewritten or dropped (a reload, a
    // truncation, a re-aggregation): holders that follow the columns start again then.
    std::uint64_t Rewrites = 0;

    Bar LastValues;
    double HighestHigh = 0, LowestLow = 0, HighestVolume = 0;
    double PriceSum = 0;
    double PriceCount = 0;
    double RifPrec = 0;
    bool NoVolume = false;
    bool AllVolumesZero = true;
    bool Complete = false;
    bool Changed = false;
    bool Reaggregate = false;

    // The trade of the quote record being decoded.
    double PendingPrice = 0, PendingQuantity = 0, PendingTime = 0;
    bool Pending = false;
    bool PendingTimeSet = false;

    std::size_t Count() const { return X.size(); }
    bool Empty() const { return X.empty(); }
    Bar At(std::size_t i) const { return {X[i], O[i], H[i], L[i], C[i], V[i], Y[i]}; }

    // Appends a bar at bar.time; false when the history is full.
    bool AppendBar(const Bar& bar);
    // Drops bars from index `from` to the end.
    void Truncate(std::size_t from);
    // Count, sums, extremes and flags reset; the allocated columns are kept.
    void Clear();
    void RefreshLastValues();
    void RefreshExtremes();
    void UpdateExtremes(double high, double low, double volume);

private:
    void Reserve(std::size_t n);
};

} // namespace velq
