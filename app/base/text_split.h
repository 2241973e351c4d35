#pragma once
// Cutting a protocol text at a separator into views of the same text.
#include <string_view>
#include <vector>

namespace velq {

// Every field, empty ones included: "a||b" at '|' gives "a", "", "b"; "" gives one empty field.
inline std::vector<std::string_view> SplitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    if (separator.empty()) {
        parts.push_back(text);
        return parts;
    }
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + separator.size());
    }
}

inline std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    return SplitAt(text, std::string_view(&separator, 1));
}

} // namespace velq
