#pragma once
// The command line of velq-search. Plain C++, so it is tested without a session.
#include "session_options.h"

#include <string>
#include <vector>

namespace velq::search_tool {

enum class SearchMode { None, Markets, List, Find };

struct SearchOptions : cli::SessionOptions {
    SearchMode mode = SearchMode::None;
    bool groups = false;      // with --markets: each market's groups too
    std::string node;         // --list: "MARKET", "MARKET|GROUP" or "MARKET|GROUP|NAME"
    std::string criterion;    // --find
    int sort_column = 0;      // --find: the column the service sorts the list by
    int timeout_seconds = 15; // for each answer of the service
};

// False with a message for the user on a malformed command line.
bool ParseSearchOptions(const std::vector<std::string>& args, SearchOptions& out,
                        std::string& error);

// A criterion goes into the request line between the verb and the sort column: no control
// bytes, and no "|", which would move the column the service reads.
bool IsSendableCriterion(const std::string& criterion);

// The request line of a criterion's list, without the tag: "IFIND3 " + criterion + "|" +
// column + "|".
std::string FindRequestText(const std::string& criterion, int sort_column);

std::string SearchUsage();

} // namespace velq::search_tool
