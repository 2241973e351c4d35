/*
 * Keeps the eight columns of a history at one length: AppendBar pushes a value into each, Truncate
 * cuts them all, and Reserve grows every column to one capacity. Rewrites is bumped whenever
 * earlier bars are dropped or reset. LowestLow uses 0 for no low yet, which UpdateExtremes and
 * RefreshExtremes rely on.
 */
#include "charts/history/data_set.h"

#include <algorithm>

namespace velq {

void TMyDataSet::Reserve(std::size_t n) {
    if (n <= X.capacity())
        return;
    // Geometric growth: a history built one bar at a time (a load, live appends) copies
    // each bar a bounded number of times, where a fixed step copied the whole history
    // every kGrowStep bars.
    const std::size_t wanted = std::max(n, std::min(X.capacity() * 2, kMaxBars));
    // E.g. capacity 1024 and n 1025 give 2048; an empty set asking for 1 gets 1024.
    const std::size_t cap = (wanted + kGrowStep - 1) / kGrowStep * kGrowStep;
    for (auto* col : {&X, &XIndex, &O, &H, &L, &C, &Y, &V})
        col->reserve(cap);
}

bool TMyDataSet::AppendBar(const Bar& bar) {
    if (X.size() >= kMaxBars)
        return false;
    Reserve(X.size() + 1);
    // Pushed before X, so it equals the new bar's index.
    XIndex.push_back(static_cast<double>(X.size()));
    X.push_back(bar.time);
    O.push_back(bar.open);
    H.push_back(bar.high);
    L.push_back(bar.low);
    C.push_back(bar.close);
    Y.push_back(bar.average);
    V.push_back(bar.volume);
    return true;
}

void TMyDataSet::Truncate(std::size_t from) {
    if (from >= X.size())
        return;
    // When nothing is dropped Rewrites stays as it is.
    ++Rewrites;
    for (auto* col : {&X, &XIndex, &O, &H, &L, &C, &Y, &V})
        col->Truncate(from);
}

void TMyDataSet::Clear() {
    ++Rewrites;
    Truncate(0);
    LastValues = {};
    HighestHigh = LowestLow = HighestVolume = 0;
    PriceSum = PriceCount = 0;
    AllVolumesZero = true;
    Complete = false;
    Reaggregate = false;
    Pending = false;
    PendingTimeSet = false;
    PendingQuantity = 0;
}

void TMyDataSet::RefreshLastValues() {
    LastValues = Empty() ? Bar{} : At(Count() - 1);
}

void TMyDataSet::UpdateExtremes(double high, double low, double volume) {
    // Seeds LowestLow from the first bar while it is still unset.
    if (LowestLow == 0 && !Empty())
        LowestLow = L.front();
    HighestHigh = std::max(HighestHigh, high);
    LowestLow = LowestLow == 0 ? low : std::min(LowestLow, low);
    HighestVolume = std::max(HighestVolume, volume);
}

void TMyDataSet::RefreshExtremes() {
    HighestHigh = LowestLow = HighestVolume = 0;
    for (std::size_t i = 0; i < Count(); ++i)
        UpdateExtremes(H[i], L[i], V[i]);
    RefreshLastValues();
}

} // namespace velq
