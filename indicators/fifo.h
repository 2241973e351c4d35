#pragma once
// TFIFO: a queue of doubles for the studies that keep a window of values. It owns heap
// memory, so a study keeps a pointer to it in its work area, creates it in Init and
// frees it in Finalize.
#include <deque>

namespace velq::ind {

class TFIFO {
public:
    void Push(double value) { items_.push_back(value); }
    // The oldest value, removed; 0 when empty.
    double Pop() {
        if (items_.empty())
            return 0;
        const double v = items_.front();
        items_.pop_front();
        return v;
    }
    // Overwrites the newest value and returns the one it replaced; 0 (and no change) when
    // empty.
    double ReplaceLast(double value) {
        if (items_.empty())
            return 0;
        const double old = items_.back();
        items_.back() = value;
        return old;
    }
    void Clear() { items_.clear(); }

private:
    std::deque<double> items_;
};

} // namespace velq::ind
