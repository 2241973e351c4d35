#pragma once
// The scripts the search window runs in the service's search page. The page is a frameset;
// every script starts at the top document and reaches the frames "ricerca" (search) and
// "risultati" (results) through it, by name without case. Values go in as escaped literals.
// Plain C++: text in, script text out.
#include <string>
#include <utility>
#include <vector>

namespace velq {

struct SearchPageFill {
    // Shown in the search frame; left empty for pages outside the service's origins.
    std::string user_utf8, domain_utf8;
    std::vector<std::pair<std::string, std::string>> markets_utf8; // (name, code), sorted
    std::vector<std::string> tables_utf8;                          // the user's tables
    std::string destination_utf8; // the results frame's table, when there is one
    bool chart = false;           // a chart opened the search
    bool signal = false;          // the signal dialog opened it
};

// Fills both frames (the user, the market selector when it holds one option, the table
// selector, "chartCall") and evaluates to an object {search, results, elements, loading}:
// which frames were found, whether "selTipologia", "btnCerca" and "btnAzzera" are there, and
// whether a frame was still loading.
std::string SearchPageFillScript(const SearchPageFill& fill);

// The search by underlying: "btnAzzera", the kind into "selTipologia", the ISIN into the
// kind's field (enabled first), "btnCerca". Evaluates to true when it ran.
std::string UnderlyingSearchScript(int kind, const std::string& isin_utf8);

// Installed in the top document and every frame. A click or a submit that leaves text in the
// results frame's "addtovlq" becomes "vlq://addtovlq?d=<text>&t=<table>" instead (the text is
// emptied, the page's own navigation does not happen); a frame that finished loading says so
// with "vlq://frameloaded".
extern const char kSearchPageWatch[];

// "QVTrick" anywhere in the top document.
extern const char kSearchPageMarkerScript[];

} // namespace velq
