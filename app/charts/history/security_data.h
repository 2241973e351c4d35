#pragma once
// A security's price history as the study host holds it: raw columns from the data
// feed plus the override columns that a security study may write over them.
#include "charts/history/bar.h"
#include "charts/history/shared_column.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velq {

class TMyDataSet;

// Field letters of the study ABI. Any letter other than X Y O H L C selects the volume.
enum class Field { X, Y, O, H, L, C, V };
Field FieldFromLetter(char letter);
char FieldLetter(Field field);

class SecurityData {
public:
    std::string code;
    std::string description;
    std::optional<double> previous_reference; // GetRifPrec

    std::size_t Count() const { return x_.size(); }
    // Copies share the columns (copy on write): handing a history to another holder
    // copies no values.
    void Append(const Bar& bar);
    // Appends points from .. to - 1 of whole columns (a history's) in block copies.
    struct Columns {
        const double *time, *open, *high, *low, *close, *volume, *average;
    };
    void AppendColumns(const Columns& columns, std::size_t from, std::size_t to);
    // Takes the chart's history of the security without copying it: the columns follow
    // set's (points from changed_from on are new or rewritten since the last call).
    void Follow(const TMyDataSet& set, std::size_t changed_from);
    // True while the columns follow set's and no bar before its last was rewritten since.
    bool Follows(const TMyDataSet& set) const;
    // Replaces the values of the last bar (a live tick); false when there is none.
    bool ReplaceLast(const Bar& bar);
    Bar BarAt(std::size_t index) const;

    // Raw column value (X is the bar time).
    double Raw(Field field, std::size_t index) const { return Column(field)[index]; }
    // What other studies read: the override column when one was written, else raw.
    double Effective(Field field, std::size_t index) const;
    const SharedColumn& Column(Field field) const;
    const SharedColumn& EffectiveColumn(Field field) const;

    // Writes an override value (Y O H L C only); false for another field or a bad index.
    bool SetOverride(Field field, std::size_t index, double value);
    void ClearOverrides();
    double LowestOverride() const { return lowest_override_; }
    // Changes whenever any column does (views handed to studies carry it).
    std::uint32_t Generation() const { return generation_; }
    // Lowest index whose shown values changed since the last TakeDirtyFrom.
    std::size_t TakeDirtyFrom();

private:
    static int OverrideIndex(Field field);
    SharedColumn x_, y_, o_, h_, l_, c_, v_;
    std::array<std::optional<SharedColumn>, 5> overrides_;
    std::array<double, 5> override_last_{};
    double lowest_override_ = 1.7e308;
    std::size_t dirty_from_ = 0;
    std::uint32_t generation_ = 1;
    std::uint64_t followed_rewrites_ = 0;
};

} // namespace velq
