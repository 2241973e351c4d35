// Chart-data answer lines from the service, fed to a chart that asked for one instrument.
// Checks the bounds and that bar times stay ascending, whatever arrives.
#include "charts/history/chart_histories.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velq;
    ChartHistories chart(77);
    chart.ranges = {45290, 45300, 44900, 45300};
    chart.SetPeriod(size > 0 && (data[0] & 1) ? 0 : 2);
    chart.PrepareRequest("11_A", false);
    chart.RequestSent("11_A", true);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const auto parsed = ParseHistoryLine(line))
            chart.Apply(*parsed, 45300.5);
        chart.SetPendingPrice("11_A", 10);
        chart.SetPendingTime("11_A", 45300.6);
        chart.AppendPending("11_A", 45300.5);
    }
    if (chart.Main().Count() != 1)
        std::abort();
    const TMyDataSet& s = *chart.Main().FindSet("11_A");
    if (s.Count() > TMyDataSet::kMaxBars)
        std::abort();
    for (std::size_t i = 1; i < s.Count(); ++i)
        if (s.X[i] < s.X[i - 1])
            std::abort();
    return 0;
}
