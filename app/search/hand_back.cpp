/*
 * Parses the "code|description" text a page hands back and routes the entries by caller.
 * ParseHandBack splits the text on "||", checks each code with IsSafeCode and cleans each
 * description. RouteHandBack then moves the entries into the one HandBackRoute field that belongs
 * to the caller.
 */
#include "search/hand_back.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/text_split.h"

namespace velq {

std::vector<SearchEntry> ParseHandBack(std::string_view text) {
    std::vector<SearchEntry> entries;
    // Each piece splits at its first "|". For example, "AB1|Bond||CD2" gives ("AB1", "Bond") and
    // ("CD2", ""); any later bars in a piece go to CleanDescription.
    for (std::string_view piece : SplitAt(Trim(text), "||")) {
        // The cap counts kept entries only; pieces dropped for a bad code do not use it up.
        if (entries.size() >= kMaxHandBackEntries)
            break;
        const auto bar = piece.find('|');
        const std::string_view code = Trim(piece.substr(0, bar));
        if (!IsSafeCode(code))
            continue;
        entries.push_back({std::string(code),
                           bar == std::string_view::npos ? std::string()
                                                         : CleanDescription(piece.substr(bar + 1))});
    }
    return entries;
}

HandBackRoute RouteHandBack(SearchCaller caller, std::vector<SearchEntry> entries) {
    HandBackRoute route;
    // No entries gives the default route: nothing chosen and close_window false.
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
        // Tables take all entries and the window stays open.
        route.table_entries = std::move(entries);
        break;
    }
    return route;
}

} // namespace velq
