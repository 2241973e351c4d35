/*
 * Walks the payload line by line, skipping the first line and blank lines, and takes the code
 * between the first and second tab and the description up to any third tab. A second row, a line
 * without two tabs, an empty code or a payload over 64 KiB gives nullopt; "grid\n3\tABC\tName"
 * gives ABC and Name.
 */
#include "charts/history/dropped_rows.h"

namespace velq {

std::optional<DroppedInstrument> SingleDroppedRow(std::string_view payload) {
    if (payload.size() > 64 * 1024)
        return std::nullopt;
    std::optional<DroppedInstrument> row;
    int rows = 0;
    bool first = true;
    while (!payload.empty()) {
        const std::size_t eol = payload.find('\n');
        const std::string_view line = payload.substr(0, eol);
        payload = eol == std::string_view::npos ? std::string_view() : payload.substr(eol + 1);
        if (first) { // the source grid's identity: not ours to read
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        const std::size_t t1 = line.find('\t');
        const std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos || t2 == t1 + 1)
            return std::nullopt;
        std::string_view description = line.substr(t2 + 1);
        description = description.substr(0, description.find('\t'));
        if (++rows > 1)
            return std::nullopt;
        row = DroppedInstrument{std::string(line.substr(t1 + 1, t2 - t1 - 1)),
                                std::string(description)};
    }
    return row;
}

} // namespace velq
