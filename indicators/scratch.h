#pragma once
// Working arrays of a computing pass, kept between passes so that a pass over a long
// history does not allocate (and fault in) fresh memory every time. One set per nesting
// level: a pass that makes the host compute another study gets a set of its own.
#include <cstddef>
#include <vector>

namespace velq::ind {

constexpr int kScratchLines = 3;
constexpr int kScratchFields = 4;

struct Scratch {
    std::vector<double> val, xs, tmp, extra;
    std::vector<double> field[kScratchFields]; // the fixed letters a study reads directly
    std::vector<double> out_x[kScratchLines], out_y[kScratchLines];
};

class ScratchLease {
public:
    ScratchLease();
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& Get() { return *scratch_; }

    // Arrays above this many elements are given back after the pass.
    static constexpr std::size_t kKeepElements = std::size_t{1} << 21;

private:
    Scratch* scratch_;
};

} // namespace velq::ind
