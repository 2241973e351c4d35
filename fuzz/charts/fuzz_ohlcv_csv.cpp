// CSV price histories as velq-study reads them: any bytes, never a crash, and every bar
// read is in time order.
#include "ohlcv_csv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velq::OhlcvCsv csv =
        velq::ReadOhlcvCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 1; i < csv.bars.size(); ++i)
        if (csv.bars[i].time < csv.bars[i - 1].time)
            std::abort();
    if (!csv.bars.empty())
        (void)velq::FormatBarDate(csv.bars.back().time);
    return 0;
}
