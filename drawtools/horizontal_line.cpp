/*
 * Builds the horizontal line's state in the host work area and keeps it in step with the host's
 * events. InitHorizontal constructs the state, ResetHorizontal reloads it from the parameters,
 * MouseUpHorizontal takes a value from a click, and the draw and distance functions work from the
 * stored value. HorizontalOf returns the state only when the host is usable and the area carries
 * HorizontalState's magic.
 */
#include "drawtools/horizontal_line.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velq::draw {

HorizontalState* HorizontalOf(const Host& host) {
    if (!host.Usable())
        return nullptr;
    return StateIn<HorizontalState>(host.GetWorkArea());
}

void InitHorizontal(const Host& host) {
    if (!host.Usable())
        return;
    // The host sizes the area in bytes; the placement new writes the default state, including the
    // magic that HorizontalOf checks.
    void* area = host.DimWorkArea(static_cast<std::int32_t>(sizeof(HorizontalState)));
    if (area != nullptr)
        new (area) HorizontalState{};
}

void ResetHorizontal(const Host& host, HorizontalState& s) {
    host.CopyPlacement(s.placement);
    host.CopyParam("Descr", s.description);
    const double v = host.ParamDouble("Valore");
    s.value = std::isfinite(v) ? v : 0;
    // An empty placement means the line belongs to no pane yet, so DrawHorizontal and
    // DistHorizontal leave it out.
    s.placed = s.placement[0] != 0;
}

void MouseUpHorizontal(const Host& host, HorizontalState& s, std::int32_t x, std::int32_t y) {
    double tv = 0, val = 0;
    if (!host.FindNearestPointStPos(x, y, &tv, &val))
        return;
    host.CopyPlacement(s.placement);
    if (s.placement[0] == 0)
        return;
    VelqAxisRef xa = nullptr, ya = nullptr;
    std::uint8_t t = 1;
    if (!host.PosValues(s.placement, x, y, &xa, &ya, false, &t) || ya == nullptr)
        return;
    // The clicked row becomes the value through the placement's y axis. It is also written to
    // "Valore" so that the next reset reads it back.
    const double v = AxisMap::From(*ya).ToValue(y);
    if (!std::isfinite(v))
        return;
    s.value = v;
    host.SetParamDouble("Valore", v);
    s.placed = true;
}

void DrawModifyHorizontal(const Host& host, HorizontalState& s, const Views& v, std::int32_t x,
                          std::int32_t y) {
    double tv = 0, val = 0;
    if (!host.FindNearestPointStPos(x, y, &tv, &val))
        return;
    host.CopyPlacement(s.placement);
    VelqAxisRef xa = nullptr, ya = nullptr;
    std::uint8_t t = 1;
    if (s.placement[0] == 0 || !host.PosValues(s.placement, x, y, &xa, &ya, false, &t) ||
        xa == nullptr)
        return;
    const AxisMap found = AxisMap::From(*xa);
    const AxisMap given = v.x != nullptr ? AxisMap::From(*v.x) : found;
    // The preview runs along the cursor row, from the found x axis's first pixel to the given
    // view's last pixel plus its max_offset.
    host.Shape(0, host.Series("Linea"), found.ToPixelInt(found.min), y,
               PixelInt(given.ToPixel(given.max) + given.max_offset), y);
}

void DrawHorizontal(const Host& host, const HorizontalState& s, const Views& v) {
    if (!s.placed || v.x == nullptr || v.y == nullptr)
        return;
    const AxisMap xm = AxisMap::From(*v.x), ym = AxisMap::From(*v.y);
    // Only a value strictly inside the pane's value range is drawn; one on an edge draws nothing.
    if (!(s.value > std::min(ym.min, ym.max) && s.value < std::max(ym.min, ym.max)))
        return;
    const std::int32_t row = ym.ToPixelInt(s.value);
    const std::int32_t left = xm.ToPixelInt(xm.min);
    host.Shape(0, host.Series("Linea"), left, row, PixelInt(xm.ToPixel(xm.max) + xm.max_offset),
               row);
    if (s.description[0] == 0)
        return;
    // The label hangs below the line; near the pane's lower edge it goes above instead.
    const double bottom = std::max(ym.min_px, ym.max_px);
    // With bottom at 400 and the line at row 395, 395 + 11 > 400, so the label goes to row 384.
    const std::int32_t label_y = row + kLabelHeight > bottom ? row - kLabelHeight : row;
    host.WriteText(s.description, left + 2, label_y);
}

double DistHorizontal(const HorizontalState& s, std::int32_t y, const Views& v) {
    if (!s.placed || v.y == nullptr)
        return -1;
    // Only the vertical distance counts, because the line spans the whole width.
    return std::fabs(double(y) - AxisMap::From(*v.y).ToPixelInt(s.value));
}

} // namespace velq::draw
