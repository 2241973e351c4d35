#pragma once
// Where instruments chosen in the search go, depending on who opened it: a chart takes the
// first one and the window closes, the signal dialog takes every code and the window closes,
// tables take them all. The page's text itself is read by the page layer (ReadPairList).
#include "search/search_tree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

enum class SearchCaller { Tables, Chart, SignalDialog };

struct HandBackRoute {
    std::vector<std::string> signal_codes;   // SignalDialog: codes for its list
    std::optional<SearchEntry> chosen;       // Chart: the first entry
    std::vector<SearchEntry> table_entries;  // Tables: for the table the page names
    bool close_window = false;
};

HandBackRoute RouteHandBack(SearchCaller caller, std::vector<SearchEntry> entries);

// The search page's "addtovlq" text as entries (checked codes, clean cp1252 descriptions).
std::vector<SearchEntry> ReadAddToVlq(std::string_view utf8_text);

} // namespace velq
