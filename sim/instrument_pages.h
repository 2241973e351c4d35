#pragma once
// The web role's pages about instruments, which read the request's query: the detail page
// ("/Instrument/scheda.aspx": the session's `eid`, the code in Base64; hand-back links that add
// the instrument to a table, open its chart or another instrument's detail page; a live area
// fed through `external`), the auto-selection page of tables ("/Watchlist/AutoSelection.aspx":
// `esc` criterion, `mr` most instruments; the scripts verifySelection and showMask; answers on
// "vlq://") and the count of a criterion behind it ("/Watchlist/Count.aspx?c=").
#include "universe.h"
#include "web_request.h"

#include <optional>
#include <string>

namespace velq::sim {

struct WebAnswer {
    int status = 200;
    std::string body;
    std::string type = "text/html; charset=utf-8";
};

// nullopt when the path is not one of these pages.
std::optional<WebAnswer> InstrumentPage(const WebRequest& request, const Universe& universe);

} // namespace velq::sim
