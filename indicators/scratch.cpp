#include "indicators/scratch.h"

#include <memory>

namespace velq::ind {
namespace {

// Plug-in entry points run on the program's main thread; thread_local keeps any other
// caller safe as well.
thread_local std::vector<std::unique_ptr<Scratch>> t_pool;
thread_local std::size_t t_depth = 0;

// Sizes are kept too: resizing to the same length next pass writes nothing.
void Trim(std::vector<double>& v) {
    if (v.capacity() > ScratchLease::kKeepElements)
        std::vector<double>().swap(v);
}

} // namespace

ScratchLease::ScratchLease() {
    if (t_depth == t_pool.size())
        t_pool.push_back(std::make_unique<Scratch>());
    scratch_ = t_pool[t_depth++].get();
}

ScratchLease::~ScratchLease() {
    --t_depth;
    Scratch& s = *scratch_;
    for (auto* v : {&s.val, &s.xs, &s.tmp, &s.extra})
        Trim(*v);
    for (auto& f : s.field)
        Trim(f);
    for (int k = 0; k < kScratchLines; ++k) {
        Trim(s.out_x[k]);
        Trim(s.out_y[k]);
    }
}

} // namespace velq::ind
