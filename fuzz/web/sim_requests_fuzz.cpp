// Requests to velqsim's web role: the target's reader never fails on garbage, and what a query
// carries never adds markup or a script to the pages that echo it.
#include "instrument_pages.h"
#include "universe.h"
#include "web_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velq::sim::Universe universe = velq::sim::BuildUniverse(1);
    const std::string target(reinterpret_cast<const char*>(data), size);
    const auto request = velq::sim::ParseWebTarget(target);
    if (!request)
        return 0;
    if (request->path.find('?') != std::string::npos || request->path.empty() ||
        request->path.front() != '/')
        std::abort();
    for (const char* path : {"/Instrument/scheda.aspx", "/Watchlist/AutoSelection.aspx",
                             "/Watchlist/Count.aspx"}) {
        velq::sim::WebRequest r = *request;
        r.path = path;
        const auto page = velq::sim::InstrumentPage(r, universe);
        if (!page)
            std::abort();
        if (page->status == 200 && page->type.find("html") != std::string::npos &&
            (Count(page->body, "<script") != 1 || Count(page->body, "</script") != 1))
            std::abort();
    }
    return 0;
}
