#pragma once
// Minimum and maximum of any index range of a column in about log(n) steps: blocks of 4,
// 16, 64 ... values keep their extremes, so a chart frame looks at a few blocks per pixel
// column instead of every bar. Appends and edits of the tail are updated incrementally.
#include <cstddef>
#include <span>
#include <vector>

namespace velq {

class RangeExtremes {
public:
    struct Result {
        double min = 0, max = 0;
        bool any = false;
    };

    // Brings the blocks up to date with `values`, recomputing from index `from` on.
    void Update(std::span<const double> values, std::size_t from);
    void Clear();
    std::size_t Size() const { return size_; }
    // Extremes of values[first..last] (inclusive); `values` is the column last updated.
    Result Query(std::span<const double> values, std::size_t first, std::size_t last) const;

    // The coarsest level whose blocks hold at most `span` values (0: the values), and the
    // size of its blocks.
    std::size_t LevelFor(std::size_t span) const;
    static std::size_t BlockSize(std::size_t level) { return std::size_t{1} << (kShift * level); }
    // Number of whole blocks a level holds.
    std::size_t BlockCount(std::span<const double> values, std::size_t level) const;
    // Extremes of the whole blocks b0..b1-1 of a level: one contiguous pass, so a frame
    // that tiles its pixel columns on block boundaries reads each block once.
    Result Blocks(std::span<const double> values, std::size_t level, std::size_t b0,
                  std::size_t b1) const;
    // The first and the last value of block b of a level (level 0: the value itself). A
    // level's ends are contiguous, so a frame that reads a column's end values there stays
    // in cache where the values themselves lie kilobytes apart.
    double FirstOf(std::span<const double> values, std::size_t level, std::size_t b) const {
        return level == 0 ? values[b] : levels_[level - 1].first[b];
    }
    double LastOf(std::span<const double> values, std::size_t level, std::size_t b) const {
        return level == 0 ? values[b] : levels_[level - 1].last[b];
    }

private:
    static constexpr std::size_t kShift = 2; // 4 values a block
    struct Level {
        std::size_t block = 0;
        std::vector<double> min, max;
        std::vector<double> first, last; // each block's first and last value
    };
    std::vector<Level> levels_;
    std::size_t size_ = 0;
};

} // namespace velq
