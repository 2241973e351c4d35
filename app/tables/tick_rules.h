#pragma once
// Tick colouring: how a price move sets a cell's direction and fade counter, how the counter
// fades, and the colour ramps cells are painted with. Plain values, no Qt.
#include <array>
#include <cstdint>

namespace velq {

inline constexpr int kFadeSteps = 36; // 3.6 s at one step per 100 ms

enum class TickChannel : std::uint8_t { Last = 0, Ask = 1, Bid = 2 };
inline constexpr int kTickChannels = 3;

struct TickState {
    char trend = ' '; // '+', '-', '=' (last only) or ' ' (no tick yet)
    int fade = 0;     // 0 .. kFadeSteps
    bool operator==(const TickState&) const = default;
};

// Ask or bid: a move away from a non-zero previous price flashes (when highlighting is on);
// an equal price changes nothing. `stored` takes the new price in every case.
// Inline, like the rule below: every quote's prices come through them for each row.
inline void ApplyPriceTick(TickState& tick, double& stored, double value, int highlight_mode) {
    if (stored != 0 && highlight_mode != 0 && value != stored) {
        tick.fade = kFadeSteps;
        tick.trend = value > stored ? '+' : '-';
    }
    stored = value;
}

// Last price: the trade's mark. '+'/'-' flash; '=' sets the direction only; ' ' clears the
// direction. Nothing happens with highlighting off.
inline void ApplyLastMark(TickState& tick, char mark, int highlight_mode) {
    if (highlight_mode == 0)
        return;
    switch (mark) {
    case '+':
    case '-':
        tick.trend = mark;
        tick.fade = kFadeSteps;
        break;
    case '=':
        tick.trend = '=';
        break;
    default:
        tick.trend = ' ';
        break;
    }
}

// One fade step; true when the counter moved (the cell must be repainted).
inline bool FadeStep(TickState& tick) {
    if (tick.fade <= 0)
        return false;
    --tick.fade;
    return true;
}

// 0xRRGGBB.
using Rgb = std::uint32_t;

// A Windows colour number (0x00BBGGRR; negative system colours read as the window colour,
// white) as 0xRRGGBB.
Rgb RgbFromWindowsColour(int colour);
int WindowsColourFromRgb(Rgb rgb);

struct ColourRamps {
    std::array<Rgb, kFadeSteps + 1> down{};
    std::array<Rgb, kFadeSteps + 1> up{};
    std::array<Rgb, kFadeSteps + 1> neutral{};
    Rgb background = 0xFFFFFF;
};

// Step i goes from the background (0) to the base colour (36); in mode 2 every step above 0
// is the full colour, so a cell keeps it until its counter runs out.
ColourRamps BuildColourRamps(int background_windows_colour, int highlight_mode);

// The background of a price cell: the ramp of its direction at its counter.
Rgb TickCellColour(const ColourRamps& ramps, const TickState& tick);

// Histogram bar: width in pixels of a change `value` (absolute, capped at `max_value`) in a
// cell `cell_width` wide; 0 for no bar.
int HistogramBarWidth(double value, int max_value, int cell_width);

} // namespace velq
