#pragma once
// Price histories for chart requests: bars of any period from one minute to one year, or
// single trades, taken from the deterministic price path and, for today, from the live
// market, cut to the requested range and split into answer blocks.
#include "calendar.h"
#include "client_line.h"
#include "market.h"
#include "price_path.h"
#include "universe.h"

#include <string>
#include <vector>

namespace velq::sim {

struct PeriodRule {
    enum Kind { Ticks, Minutes, Days, Weeks, Months, Years, Unknown } kind = Unknown;
    int length = 0; // minutes, weeks, months or years per bar
};
PeriodRule PeriodFromKeyword(std::string_view keyword);

struct HistoryLimits {
    int intraday_days = 30;       // business days of minute data
    int tick_days = 5;            // business days of single trades
    int records_per_block = 1000; // records between a BEGIN and its END
    int records_per_line = 100;
    std::size_t max_records = 200000;
};

// The answer as blocks; each block is complete lines (CR LF ended): BEGIN, data lines, END.
// The last block's END says LAST, the others MORE. An instrument or period that has no data
// still gets one empty block, so the requester completes.
std::vector<std::string> BuildHistoryBlocks(const Universe& universe, const PricePath& path,
                                            const Market& market, bool ticks,
                                            const HistoryRequest& request, const CivilTime& now,
                                            const HistoryLimits& limits = {});

// Bars or trades (as bars with open = high = low = close) of a request, before formatting.
std::vector<Bar> CollectHistory(const Universe& universe, const PricePath& path,
                                const Market& market, bool ticks, const HistoryRequest& request,
                                const CivilTime& now, const HistoryLimits& limits);

} // namespace velq::sim
