#pragma once
// The market-depth page the simulated service hands out (GETFILE profondita.html and its web
// role): the whole page contract of the client's depth windows, and nothing else, so a test
// sees every id, cell and page function the client writes. ASCII only (entities for accents).
#include <string>

namespace velq::sim {

std::string DepthPageTemplate();

} // namespace velq::sim
