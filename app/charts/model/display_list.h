#pragma once
// What the drawing tools painted in one pass, in canvas pixels: shapes drawn with a
// series' pen and texts. The renderer draws it clipped to the plot.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velq {

struct DisplayItem {
    enum class Kind { Shape, Text };
    Kind kind = Kind::Shape;
    // 0 line (a,b)-(c,d); 1 empty circle at (a,b), diameter c; 2 diagonal cross at (a,b),
    // c wide, d high; 3 upright cross; 4 filled circle as 1; 5 arc of the ellipse bounded
    // by (a,b)-(c,d), counter-clockwise from the radial through (e,f) to that through (g,h).
    int shape = 0;
    std::array<std::int32_t, 8> args{};
    std::uint32_t color = 0; // 0x00BBGGRR
    bool dotted = false;     // reference lines
    bool selected = false;   // drawn one pixel wider
    std::string text;        // Kind::Text: cp1252 bytes; args[0], args[1] its top-left corner
};

using DisplayList = std::vector<DisplayItem>;

} // namespace velq
