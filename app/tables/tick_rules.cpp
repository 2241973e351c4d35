/*
 * Converts Windows colour numbers, builds the fade ramps for price cells, picks a cell's colour
 * from its tick state and sizes histogram bars. BuildColourRamps runs once for a background and
 * highlight mode; TickCellColour then indexes its 37-step arrays with a cell's fade counter.
 */
#include "tables/tick_rules.h"

#include <cmath>

namespace velq {

Rgb RgbFromWindowsColour(int colour) {
    // Negative numbers give white.
    if (colour < 0)
        return 0xFFFFFF;
    const auto c = static_cast<std::uint32_t>(colour);
    // Swaps the red and blue bytes: 0x0080FF (R=FF, G=80, B=00) becomes 0xFF8000; the top byte is
    // dropped.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

int WindowsColourFromRgb(Rgb rgb) {
    return static_cast<int>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

namespace {

void FillRamp(std::array<Rgb, kFadeSteps + 1>& ramp, int r, int g, int b, Rgb background,
              int highlight_mode) {
    const int br = static_cast<int>((background >> 16) & 0xFF);
    const int bg = static_cast<int>((background >> 8) & 0xFF);
    const int bb = static_cast<int>(background & 0xFF);
    for (int i = 0; i <= kFadeSteps; ++i) {
        // In mode 2 every step after 0 uses the full colour.
        const int s = (highlight_mode == 2 && i > 0) ? kFadeSteps : i;
        // Truncation toward zero, as the channel may lie below the background.
        auto channel = [&](int base, int back) { return s * (base - back) / kFadeSteps + back; };
        ramp[static_cast<std::size_t>(i)] = (static_cast<Rgb>(channel(r, br)) << 16) |
                                            (static_cast<Rgb>(channel(g, bg)) << 8) |
                                            static_cast<Rgb>(channel(b, bb));
    }
}

} // namespace

ColourRamps BuildColourRamps(int background_windows_colour, int highlight_mode) {
    ColourRamps ramps;
    ramps.background = RgbFromWindowsColour(background_windows_colour);
    // Step 0 of each ramp is the background itself.
    FillRamp(ramps.down, 255, 96, 96, ramps.background, highlight_mode);
    FillRamp(ramps.up, 48, 208, 48, ramps.background, highlight_mode);
    FillRamp(ramps.neutral, 192, 192, 192, ramps.background, highlight_mode);
    return ramps;
}

Rgb TickCellColour(const ColourRamps& ramps, const TickState& tick) {
    // The counter is clamped to 0..36 so it always indexes inside the arrays.
    const int step = tick.fade < 0 ? 0 : (tick.fade > kFadeSteps ? kFadeSteps : tick.fade);
    if (tick.trend == '-')
        return ramps.down[static_cast<std::size_t>(step)];
    if (tick.trend == '+')
        return ramps.up[static_cast<std::size_t>(step)];
    // '=' and ' ' get the plain background; the neutral ramp is not used here.
    return ramps.background;
}

int HistogramBarWidth(double value, int max_value, int cell_width) {
    if (max_value <= 0 || cell_width <= 0 || !std::isfinite(value))
        return 0;
    double a = std::fabs(value);
    if (a > max_value)
        a = max_value;
    // Near-zero changes draw no bar.
    if (a <= 0.00001)
        return 0;
    // E.g. value -40, max 100, width 49: 40*50/100 = 20 pixels.
    return static_cast<int>(std::trunc(a * (cell_width + 1) / max_value));
}

} // namespace velq
