/*
 * Keeps one security's history as seven parallel SharedColumn columns plus up to five optional
 * override columns for Y, O, H, L and C that a study may write. Points arrive through Append,
 * AppendColumns or Follow, and each of these extends any existing override column with the raw
 * values of the new points, so every override stays as long as the raw columns. Every change bumps
 * generation_ and lowers dirty_from_ to the first changed index. TakeDirtyFrom hands that index
 * out and resets it. Effective reads go to an override column when one exists, else to the raw
 * column.
 */
#include "charts/history/security_data.h"

#include "charts/history/data_set.h"

#include <algorithm>

namespace velq {

// Upper and lower case give the same field; 'V' and every other character fall to the default and
// give Field::V.
Field FieldFromLetter(char letter) {
    switch (letter) {
    case 'X':
    case 'x':
        return Field::X;
    case 'Y':
    case 'y':
        return Field::Y;
    case 'O':
    case 'o':
        return Field::O;
    case 'H':
    case 'h':
        return Field::H;
    case 'L':
    case 'l':
        return Field::L;
    case 'C':
    case 'c':
        return Field::C;
    default:
        return Field::V;
    }
}

char FieldLetter(Field field) {
    // Indexed by the enum's underlying value, so the letters must stay in the declaration order of
    // Field.
    static constexpr char kLetters[] = {'X', 'Y', 'O', 'H', 'L', 'C', 'V'};
    return kLetters[static_cast<int>(field)];
}

void SecurityData::Append(const Bar& bar) {
    ++generation_;
    x_.push_back(bar.time);
    y_.push_back(bar.average);
    o_.push_back(bar.open);
    h_.push_back(bar.high);
    l_.push_back(bar.low);
    c_.push_back(bar.close);
    v_.push_back(bar.volume);
    // New points of an override column start as their raw values until written.
    static constexpr Field kOverridable[] = {Field::Y, Field::O, Field::H, Field::L, Field::C};
    for (Field f : kOverridable)
        if (auto& column = overrides_[OverrideIndex(f)])
            column->push_back(Column(f).back());
    // x_.size() - 1 is the new bar's index; the min keeps an earlier dirty start that has not been
    // taken yet.
    dirty_from_ = std::min(dirty_from_, x_.size() - 1);
}

void SecurityData::AppendColumns(const Columns& columns, std::size_t from, std::size_t to) {
    // An empty or reversed range changes nothing, and the generation stays as it was.
    if (to <= from)
        return;
    ++generation_;
    // The old count: override columns copy raw values from this index on.
    const std::size_t before = x_.size();
    // Each column gets values[from .. to - 1], so all seven pointers must cover at least `to`
    // entries.
    const auto add = [from, to](SharedColumn& column, const double* values) {
        column.Append(values + from, to - from);
    };
    add(x_, columns.time);
    add(y_, columns.average);
    add(o_, columns.open);
    add(h_, columns.high);
    add(l_, columns.low);
    add(c_, columns.close);
    add(v_, columns.volume);
    static constexpr Field kOverridable[] = {Field::Y, Field::O, Field::H, Field::L, Field::C};
    for (Field f : kOverridable)
        if (auto& column = overrides_[OverrideIndex(f)]) {
            const auto& raw = Column(f);
            // Copies the raw tail just appended; for example, with before 100 and 5 new points,
            // raw indexes 100..104 are copied.
            column->Append(raw.data() + before, raw.size() - before);
        }
    dirty_from_ = std::min(dirty_from_, before);
}

void SecurityData::Follow(const TMyDataSet& set, std::size_t changed_from) {
    ++generation_;
    x_.Follow(set.X);
    y_.Follow(set.Y);
    o_.Follow(set.O);
    h_.Follow(set.H);
    l_.Follow(set.L);
    c_.Follow(set.C);
    v_.Follow(set.V);
    // Kept so that Follows can tell when the set has rewritten earlier bars since this call.
    followed_rewrites_ = set.Rewrites;
    // Written values stay; new points of an override column start as their raw values.
    static constexpr Field kOverridable[] = {Field::Y, Field::O, Field::H, Field::L, Field::C};
    const std::size_t n = x_.size();
    for (Field f : kOverridable)
        if (auto& column = overrides_[OverrideIndex(f)]) {
            const auto& raw = Column(f);
            // When the set shrank, the override drops its points past the new count; written
            // values below n remain.
            if (column->size() > n)
                column->Truncate(n);
            // Fills from the override's length up to n with raw values; for example, size 98 and n
            // 100 append raw points 98 and 99. After a truncation, nothing is added.
            column->Append(raw.data() + column->size(), n - column->size());
        }
    // changed_from is clamped to n, so the dirty start never lies past the last point.
    dirty_from_ = std::min(dirty_from_, std::min(changed_from, n));
}

bool SecurityData::Follows(const TMyDataSet& set) const {
    // Needs a follower of this very store, an unchanged rewrite count and no more points than the
    // set has.
    return x_.IsFollower() && x_.SharesStoreWith(set.X) && followed_rewrites_ == set.Rewrites &&
           x_.size() <= set.Count();
}

bool SecurityData::ReplaceLast(const Bar& bar) {
    // The generation is bumped even when there is no bar and false is returned.
    ++generation_;
    if (x_.empty())
        return false;
    const std::size_t i = x_.size() - 1;
    // In place (unchanged values are not written): the drawn series follow these columns.
    x_.Set(i, bar.time);
    y_.Set(i, bar.average);
    o_.Set(i, bar.open);
    h_.Set(i, bar.high);
    l_.Set(i, bar.low);
    c_.Set(i, bar.close);
    v_.Set(i, bar.volume);
    // Only the last index becomes dirty; override columns are not touched, so a written override
    // at that index keeps its value.
    dirty_from_ = std::min(dirty_from_, i);
    return true;
}

Bar SecurityData::BarAt(std::size_t i) const {
    return Bar{x_[i], o_[i], h_[i], l_[i], c_[i], v_[i], y_[i]};
}

const SharedColumn& SecurityData::Column(Field field) const {
    switch (field) {
    case Field::X:
        return x_;
    case Field::Y:
        return y_;
    case Field::O:
        return o_;
    case Field::H:
        return h_;
    case Field::L:
        return l_;
    case Field::C:
        return c_;
    case Field::V:
        // V breaks out to the return below, which also serves any value outside the enum.
        break;
    }
    return v_;
}

// Slot in overrides_ and override_last_; -1 marks X and V, which have no override.
int SecurityData::OverrideIndex(Field field) {
    switch (field) {
    case Field::Y:
        return 0;
    case Field::O:
        return 1;
    case Field::H:
        return 2;
    case Field::L:
        return 3;
    case Field::C:
        return 4;
    default:
        return -1;
    }
}

const SharedColumn& SecurityData::EffectiveColumn(Field field) const {
    const int k = OverrideIndex(field);
    if (k >= 0 && overrides_[k])
        return *overrides_[k];
    return Column(field);
}

double SecurityData::Effective(Field field, std::size_t index) const {
    return EffectiveColumn(field)[index];
}

bool SecurityData::SetOverride(Field field, std::size_t index, double value) {
    const int k = OverrideIndex(field);
    // Rejects X, V and any index past the last bar.
    if (k < 0 || index >= x_.size())
        return false;
    ++generation_;
    auto& column = overrides_[k];
    if (!column)
        column = Column(field);
    column->Set(index, value);
    override_last_[k] = value;
    // Tracks the smallest value written since ClearOverrides; rewriting a larger value at the same
    // index does not raise it.
    lowest_override_ = std::min(lowest_override_, value);
    dirty_from_ = std::min(dirty_from_, index);
    return true;
}

void SecurityData::ClearOverrides() {
    ++generation_;
    for (auto& column : overrides_)
        column.reset();
    // Back to the starting value, so the next write's value becomes the lowest.
    lowest_override_ = 1.7e308;
    // Every point counts as changed, because effective values fall back to raw.
    dirty_from_ = 0;
}

std::size_t SecurityData::TakeDirtyFrom() {
    const std::size_t from = dirty_from_;
    // Resets to the count, so nothing is dirty until a later change lowers it.
    dirty_from_ = x_.size();
    return from;
}

} // namespace velq
