#pragma once
// The web role's pages made from the simulated market:
//   /Ricerca/ricerca.html    the search frameset ("ricerca" and "risultati" frames, "QVTrick")
//   /Ricerca/cerca.html      the search frame (by text, market, group, kind and underlying)
//   /Ricerca/risultati.html  the results frame: "selectTabella", "chartCall", "btnAggiungi",
//                            which fills "addtovlq" with "code|description||..."
//   /Ricerca/elenco.json     what the frames search: the market's instruments and a small
//                            derivatives segment (index and stock options, covered warrants,
//                            index futures), each derivative with its underlying's ISIN
//   /ticker/ticker.html      the web ticker: honours the ticker options of its query, scrolls
//                            live prices, sets "trick" while the mouse is over an instrument,
//                            carries "esito-ok" (not with the banner-incomplete knob)
//   /ticker/prezzi/<row>.json  live prices of a ticker row (ftsemib, itstar, itmidcap,
//                            itallshare, indici)
// ASCII only.
#include "faults.h"
#include "web_pages.h"

#include <cstddef>
#include <functional>

namespace velq::sim {

class Market;
struct Universe;

// Whether some client subscribes an instrument.
using WatchedInstrument = std::function<bool(std::size_t inst)>;

// The source for SetMarketPages; reads the objects at each request (they must outlive it). A
// request for a ticker row's prices moves the row's instruments nobody subscribes by one step
// (the others move with the market's ticks, whose records their subscribers receive).
MarketPageSource SearchSitePages(const Universe& universe, Market& market,
                                 const FaultSettings& faults, WatchedInstrument watched);

// Derivatives of the search page: code, name, kind (2 index options, 3 stock options,
// 4 covered warrants, 5 futures) and underlying ISIN.
struct Derivative {
    std::string code, name;
    int kind = 0;
    std::string underlying_isin;
};
std::vector<Derivative> DerivativesOf(const Universe& universe);

} // namespace velq::sim
