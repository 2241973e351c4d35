/*
 * Holds the rules used when a scenario is applied: window placement, tab choice, tables that lack
 * a tab, and allowed names. Each function works only on its arguments and keeps no state.
 */
#include "scenarios/scenario_rules.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/numbers.h"

#include <algorithm>

namespace velq {

// The bounds are computed in long long so that left + width cannot overflow int. Example: rect
// {-50, 10, 200, 100} against screen {0, 0, 1920, 1080} gives left 0 and right 150; they overlap,
// so the rect becomes {0, 10, 200, 100}.
ScenarioRect ClampToScreens(ScenarioRect rect, const std::vector<ScenarioRect>& screens,
                            bool is_main, ScenarioRect main_top_left) {
    for (const ScenarioRect& s : screens) {
        const long long left = std::max<long long>(rect.left, s.left);
        const long long top = std::max<long long>(rect.top, s.top);
        const long long right =
            std::min<long long>(static_cast<long long>(rect.left) + rect.width,
                                static_cast<long long>(s.left) + s.width);
        const long long bottom =
            std::min<long long>(static_cast<long long>(rect.top) + rect.height,
                                static_cast<long long>(s.top) + s.height);
        if (left < right && top < bottom) {
            rect.left = static_cast<int>(left);
            rect.top = static_cast<int>(top);
            return rect;
        }
    }
    // With no screens at all, the main window goes to 0,0.
    if (is_main) {
        rect.left = screens.empty() ? 0 : screens.front().left;
        rect.top = screens.empty() ? 0 : screens.front().top;
    } else {
        rect.left = main_top_left.left;
        rect.top = main_top_left.top;
    }
    return rect;
}

// A caption match takes priority over the number. Example: captions {"A","B","C"} with remembered
// "1" give 1, "7" gives 2 (the last tab), and "b" gives 1.
int ChooseTab(const std::vector<std::string>& captions, std::string_view remembered) {
    if (captions.empty())
        return -1;
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (EqualsNoCase(captions[i], remembered))
            return static_cast<int>(i);
    if (const auto n = ParseInt(remembered); n && *n >= 0 && *n < static_cast<long long>(captions.size()))
        return static_cast<int>(*n);
    return static_cast<int>(captions.size()) - 1;
}

// Each lookup is a linear, case-insensitive scan. The check against `out` also drops names that
// repeat within `tables`.
std::vector<std::string> MissingTableTabs(const std::vector<std::string>& tables,
                                          const std::vector<std::string>& tab_names,
                                          const std::vector<std::string>& detached) {
    const auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string& n) { return EqualsNoCase(n, name); });
    };
    std::vector<std::string> out;
    for (const std::string& t : tables)
        if (!has(tab_names, t) && !has(detached, t) && !has(out, t))
            out.push_back(t);
    return out;
}

// IsSafeName runs first, then the check that rejects all-blank names. Only ASCII is accepted, so
// any byte of 0x80 or above fails.
bool IsValidObjectName(std::string_view name) {
    if (!IsSafeName(name) || Trim(name).empty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == ' ' || c == '-' || c == '_';
    });
}

} // namespace velq
