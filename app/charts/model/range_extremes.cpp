/*
 * Keeps a pyramid of levels over one column: the first level holds, for each block of 4 values,
 * the minimum, maximum, first and last value, and each coarser level builds those four values per
 * block from four blocks of the level below. Update must see every change of the column, and the
 * span it was given is the one to pass to Query, BlockCount, Blocks, FirstOf and LastOf, since
 * level 0 is read straight from that span. Query covers any index range with the coarsest whole
 * blocks that fit it; LevelFor, BlockCount and Blocks let a caller read one fixed level directly.
 */
#include "charts/model/range_extremes.h"

#include <algorithm>
#include <limits>

namespace velq {

// Forgets every level; with size_ at 0, the next Update clamps its start to 0 and rebuilds
// everything.
void RangeExtremes::Clear() {
    levels_.clear();
    size_ = 0;
}

// `from` is clamped to both the old and the new size, because values past the old size have no
// blocks yet: with old size 20, new size 25 and from 100, rebuilding starts at 20.
void RangeExtremes::Update(std::span<const double> values, std::size_t from) {
    const std::size_t n = values.size();
    from = std::min({from, size_, n});
    size_ = n;
    // All levels first: the loop keeps pointers to the level below.
    std::size_t wanted = 0;
    // Counts the block sizes 4, 16, 64 ... that do not exceed n: n = 20 gives two levels, n = 3
    // none.
    for (std::size_t b = std::size_t{1} << kShift; b <= n; b <<= kShift)
        ++wanted;
    if (levels_.size() < wanted)
        levels_.resize(wanted);
    std::size_t block = std::size_t{1} << kShift;
    // The level below starts as the values themselves, each acting as min, max, first and last of
    // a block of one.
    std::span<const double> below_min = values;
    std::span<const double> below_max = values;
    std::span<const double> below_first = values;
    std::span<const double> below_last = values;
    std::size_t below_count = n;
    for (std::size_t level = 0; block <= n; ++level, block <<= kShift) {
        Level& l = levels_[level];
        l.block = block;
        // A tail shorter than a block gets no entry here and is covered by finer levels: with n =
        // 20 the 4-level has 5 blocks, the 16-level 1 block, and values 16..19 appear only at the
        // 4-level.
        const std::size_t blocks = n / block; // whole blocks only
        // Blocks before the one holding `from` are kept. The min with the stored count also
        // recomputes blocks this level did not have before, such as a grown column or a new level
        // with count 0. Example n = 20, from = 17: the 4-level restarts at block 4, and the
        // 16-level at block 1, which recomputes nothing.
        const std::size_t first_block = std::min(from / block, l.min.size());
        l.min.resize(blocks);
        l.max.resize(blocks);
        l.first.resize(blocks);
        l.last.resize(blocks);
        const std::size_t per = std::size_t{1} << kShift; // children per block
        for (std::size_t b = first_block; b < blocks; ++b) {
            const std::size_t c0 = b * per;
            const std::size_t c1 = std::min(c0 + per, below_count);
            double mn = below_min[c0], mx = below_max[c0];
            for (std::size_t c = c0 + 1; c < c1; ++c) {
                mn = std::min(mn, below_min[c]);
                mx = std::max(mx, below_max[c]);
            }
            l.min[b] = mn;
            l.max[b] = mx;
            l.first[b] = below_first[c0];
            // First and last come from the first and last child, so at every level they are the
            // first and last value of the block's whole span.
            l.last[b] = below_last[c1 - 1];
        }
        // Spans over this level's buffers become the input of the next, coarser level.
        below_min = l.min;
        below_max = l.max;
        below_first = l.first;
        below_last = l.last;
        below_count = blocks;
    }
    // Levels whose blocks no longer fit (a shrunk column) are dropped.
    while (!levels_.empty() && levels_.back().block > n)
        levels_.pop_back();
}

// Returns `any` false for an empty or out-of-range request. The blocks were summarised from the
// span of the last Update, so `values` must be that span.
RangeExtremes::Result RangeExtremes::Query(std::span<const double> values, std::size_t first,
                                           std::size_t last) const {
    Result r;
    if (first > last || last >= values.size())
        return r;
    double mn = std::numeric_limits<double>::infinity();
    double mx = -std::numeric_limits<double>::infinity();
    auto take = [&mn, &mx](double a, double b) {
        mn = a < mn ? a : mn;
        mx = b > mx ? b : mx;
    };
    // Block sizes: 1 (the values), 4, 16, ... Climb while the left edge is not aligned to
    // the next size, then come down over the rest: at most 2 x 3 steps a level.
    const std::size_t end = last + 1;
    const std::size_t top = levels_.size(); // sizes 0..top
    // Level lv is the values for lv 0 and levels_[lv - 1] otherwise, with blocks of 4^lv values. A
    // block starting at index `at` is entry at >> 2lv, and `at` is a multiple of the block size
    // whenever a block is taken.
    auto size_of = [](std::size_t lv) { return std::size_t{1} << (kShift * lv); };
    auto take_block = [&](std::size_t lv, std::size_t at) {
        if (lv == 0)
            take(values[at], values[at]);
        else
            take(levels_[lv - 1].min[at >> (kShift * lv)],
                 levels_[lv - 1].max[at >> (kShift * lv)]);
    };
    // Example first = 5, last = 40: values 5..7, the 4-blocks 8..11 and 12..15, the 16-block
    // 16..31; then on the way down, the 4-blocks 32..35 and 36..39 and the value 40.
    std::size_t i = first;
    std::size_t lv = 0;
    while (lv < top) {
        const std::size_t next = size_of(lv + 1);
        while ((i & (next - 1)) != 0 && i + size_of(lv) <= end) {
            take_block(lv, i);
            i += size_of(lv);
        }
        // Climbing stops when i cannot be aligned inside the range or the next block would pass
        // the end. Reaching lv == top also stops it, so the largest block used belongs to the
        // coarsest existing level.
        if ((i & (next - 1)) != 0 || i + next > end)
            break;
        ++lv;
    }
    // Going down, each level takes every whole block that still fits and then moves one level
    // finer; level 0 takes single values, so i always ends at end.
    for (;;) {
        while (i + size_of(lv) <= end) {
            take_block(lv, i);
            i += size_of(lv);
        }
        if (lv == 0)
            break;
        --lv;
    }
    r.min = mn;
    r.max = mx;
    r.any = true;
    return r;
}

// Example span = 20: sizes 4 and 16 fit and 64 does not, so the result is 2, provided two levels
// exist. A span below 4, including 0, gives 0.
std::size_t RangeExtremes::LevelFor(std::size_t span) const {
    std::size_t level = 0;
    while (level < levels_.size() && BlockSize(level + 1) <= span)
        ++level;
    return level;
}

// A level beyond the existing ones reports 0 blocks, so Blocks turns such a request into an empty
// result.
std::size_t RangeExtremes::BlockCount(std::span<const double> values, std::size_t level) const {
    if (level == 0)
        return values.size();
    return level <= levels_.size() ? levels_[level - 1].min.size() : 0;
}

// b1 is clamped to the level's block count, and an empty range gives `any` false. At level 0 the
// values serve as both the min and the max array.
RangeExtremes::Result RangeExtremes::Blocks(std::span<const double> values, std::size_t level,
                                            std::size_t b0, std::size_t b1) const {
    Result r;
    b1 = std::min(b1, BlockCount(values, level));
    if (b0 >= b1)
        return r;
    const double* mins = level == 0 ? values.data() : levels_[level - 1].min.data();
    const double* maxs = level == 0 ? values.data() : levels_[level - 1].max.data();
    double mn = mins[b0], mx = maxs[b0];
    for (std::size_t b = b0 + 1; b < b1; ++b) {
        mn = mins[b] < mn ? mins[b] : mn;
        mx = maxs[b] > mx ? maxs[b] : mx;
    }
    r.min = mn;
    r.max = mx;
    r.any = true;
    return r;
}

} // namespace velq
