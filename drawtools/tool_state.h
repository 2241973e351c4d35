#pragma once
// The tools' private state, kept in the work area the host gives each drawing. Plain data
// only: the host may move the area, and a followed trend line is kept by its handle.
#include "drawtools/geometry.h"
#include "plugin-contract/velq_study_abi.h"

#include <cstdint>

namespace velq::draw {

// One anchor: -1 in a field means "not known".
struct Anchor {
    double number = -1;  // point number on the compact axis
    double date = -1;    // OLE date
    double display = -1; // the date on a time-proportional axis, else the point number
    double value = -1;
};

enum class Painter : std::int32_t { kTrendLine = 0, kFibonacciArc = 1 };

// "Descr" as stored holds at most 49 bytes: the state keeps all of them.
inline constexpr std::size_t kTextSize = 50;
inline constexpr std::size_t kNameSize = 128;

// Trend line, parallel trend line and Fibonacci arc.
struct TwoPointState {
    static constexpr std::uint32_t kMagic = 0x54524431; // "TRD1"
    std::uint32_t magic = kMagic;
    std::int32_t points_set = 0;
    Anchor point[2];
    Line line;
    bool time_is_date = true;
    bool linked = false;
    bool full = false;
    bool parallel = false;
    Painter painter = Painter::kTrendLine;
    std::int32_t visual = kSegment;
    VelqStudyHandle reference = VELQ_NULL_STUDY; // the followed trend line while placing
    char link_name[kTextSize] = {};
    char placement[kNameSize] = {};
    char description[kTextSize] = {};

    Point At(int i) const { return Point{point[i].display, point[i].value}; }
};

struct HorizontalState {
    static constexpr std::uint32_t kMagic = 0x484C4E31; // "HLN1"
    std::uint32_t magic = kMagic;
    bool placed = false;
    double value = 0;
    char placement[kNameSize] = {};
    char description[kTextSize] = {};
};

// The state behind a work area, or nullptr when it is missing or not this kind.
template <class State> State* StateIn(void* area) {
    auto* s = static_cast<State*>(area);
    return s != nullptr && s->magic == State::kMagic ? s : nullptr;
}

} // namespace velq::draw
