#pragma once
// Where everything of a grouped bar chart goes: one group of bars per category, one bar per
// series, value labels over the bars, category labels under them (upright or turned a quarter),
// a value axis, the legend and the title lines. Plain C++ without a painter: the caller gives the
// size of its text, so the same layout serves a window, an image and a printed page.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velq {

struct GroupedBarSeries {
    std::string name;
    std::uint32_t rgb = 0xFF0000; // 0xRRGGBB
    std::vector<double> values;   // one per category; a missing one counts as 0
};

struct GroupedBarInput {
    std::vector<std::string> categories;
    std::vector<GroupedBarSeries> series;
    std::vector<std::string> title_lines;
    bool show_values = true;
    bool show_legend = true;
    bool rotate_labels = false;
    bool depth = false; // bars drawn with a depth offset ("3D")
    std::function<std::string(double)> format; // value texts; a plain form when empty
};

// Width of a text and height of a line in the caller's units.
struct TextMeasure {
    std::function<double(const std::string&)> width;
    double line_height = 12;
};

struct BarRect {
    double x = 0, y = 0, w = 0, h = 0;
};

struct GroupedBarLayout {
    BarRect plot; // the value area (bars and axis lines)
    double zero_y = 0;
    double depth_dx = 0, depth_dy = 0; // the offset of the drawn depth (0 without it)
    struct Bar {
        int series = 0, category = 0;
        BarRect rect;
        double value = 0;
        std::string label; // empty when values are not shown
        double label_x = 0, label_y = 0; // centre of the label's baseline
    };
    std::vector<Bar> bars;
    struct Text {
        std::string text;
        double x = 0, y = 0; // anchor: centre of the baseline (rotated: the text's end)
        bool rotated = false;
    };
    std::vector<Text> category_labels;
    std::vector<Text> titles;
    struct Tick {
        double y = 0;
        std::string text;
    };
    std::vector<Tick> ticks;
    struct LegendEntry {
        BarRect swatch;
        std::string text;
        double text_x = 0, text_y = 0; // left end of the baseline
        std::uint32_t rgb = 0;
    };
    std::vector<LegendEntry> legend;
};

GroupedBarLayout LayOutGroupedBars(const GroupedBarInput& input, double width, double height,
                                   const TextMeasure& measure);

// A round step for about `wanted` intervals over [low, high].
double NiceStep(double low, double high, int wanted);

} // namespace velq
