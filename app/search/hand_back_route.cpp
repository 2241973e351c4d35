/*
 * Reads the search page's hand-back text through ReadPairList into SearchEntry values. It routes
 * them by caller the same way as RouteHandBack in hand_back.cpp.
 */
#include "search/hand_back_route.h"

#include "web/hand_back.h"

namespace velq {

std::vector<SearchEntry> ReadAddToVlq(std::string_view utf8_text) {
    std::vector<SearchEntry> entries;
    // Each code and description is moved over unchanged; checking and cleaning are left to
    // ReadPairList.
    for (InstrumentRef& r : ReadPairList(utf8_text))
        entries.push_back({std::move(r.code), std::move(r.description)});
    return entries;
}

HandBackRoute RouteHandBack(SearchCaller caller, std::vector<SearchEntry> entries) {
    HandBackRoute route;
    // An empty list leaves every field at its default, so the window stays open.
    if (entries.empty())
        return route;
    switch (caller) {
    case SearchCaller::SignalDialog:
        for (SearchEntry& e : entries)
            route.signal_codes.push_back(std::move(e.code));
        route.close_window = true;
        break;
    case SearchCaller::Chart:
        route.chosen = std::move(entries.front());
        route.close_window = true;
        break;
    case SearchCaller::Tables:
        route.table_entries = std::move(entries);
        break;
    }
    return route;
}

} // namespace velq
