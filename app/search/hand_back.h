#pragma once
// Instruments a service page hands back to the program: "code|description" pieces joined by
// "||", and where they go depending on who opened the search.
#include "search/search_tree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// More than this from one page is cut: a page must not flood a table or the active set.
inline constexpr std::size_t kMaxHandBackEntries = 500;

// Pieces with a code that could not travel in a protocol line are dropped; descriptions lose
// CR, LF and "|" (they become blanks) so they cannot split a table file's line.
std::vector<SearchEntry> ParseHandBack(std::string_view text);

enum class SearchCaller { Tables, Chart, SignalDialog };

struct HandBackRoute {
    std::vector<std::string> signal_codes;   // SignalDialog: codes for its list
    std::optional<SearchEntry> chosen;       // Chart: the first entry
    std::vector<SearchEntry> table_entries;  // Tables: for the table the page names
    bool close_window = false;
};

HandBackRoute RouteHandBack(SearchCaller caller, std::vector<SearchEntry> entries);

} // namespace velq
