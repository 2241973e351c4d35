#pragma once
// The pages of velqsim's web role, by path: the depth page, a news page that takes headlines
// (frame "ifr1-allnews", fields hnKey, hnTimeStamp, hnLink, hnTitle, functions hnAddNews and
// hnDeleteNews), a live page that subscribes instruments through `external`, a banner page
// ("esito-ok") and a plain page without the "QVTrick" marker. ASCII only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velq::sim {

// The page at `path` (query removed), nullopt when there is none.
std::optional<std::string> WebPage(std::string_view path);

// Pages made from the simulated market (the search frameset, the ticker and their JSON), asked
// before the fixed ones; set by the server that owns the market, cleared with an empty one.
using MarketPageSource = std::function<std::optional<std::string>(std::string_view path)>;
void SetMarketPages(MarketPageSource source);

} // namespace velq::sim
