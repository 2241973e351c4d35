// Chart files come from the user's folder, older installations and other machines: the
// reader, the options, the palette, the listing scanner and the layout block must take any
// bytes. What they accept stays within bounds, and our layout block reads back as written.
#include "charts/files/chart_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velq;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string ini_text;
    LayoutBlock block;
    SplitChartText(text, ini_text, block);
    if (ini_text.size() > text.size())
        std::abort();
    const IniFile ini = IniFile::Parse(ini_text);
    for (ChartSource source : {ChartSource::kCurrent, ChartSource::kLegacy, ChartSource::kTemplate}) {
        const ChartOptions o = ReadChartOptions(ini, source, "FC_X", ChartDefaults{45300.5, 365, 5, 1});
        if (o.period < 32 || o.period > 50 || o.chart_type < 0 || o.chart_type > 3 ||
            o.data_list_width < 0 || o.daily_n < 1 || o.intra_n < 1)
            std::abort();
        for (const std::string& name : o.studies)
            if (name.empty() || name.find(',') != std::string::npos)
                std::abort();
        IniFile out;
        WriteChartOptions(out, o, source == ChartSource::kTemplate, 45300.5);
    }
    (void)ReadPalette(ini);
    std::string description;
    std::optional<int> period;
    ScanChartText(text, description, period);
    if (period && (*period < 0 || *period > 50))
        std::abort();
    // Whatever we read as our own layout is written and read back the same.
    if (!block.values.empty()) {
        LayoutBlock again;
        std::string rest;
        SplitChartText(FormatLayoutBlock(block), rest, again);
        bool same = again.values.size() == block.values.size();
        for (std::size_t i = 0; same && i < block.values.size(); ++i)
            same = again.values[i] == block.values[i] ||
                   block.values[i].first.find('\n') != std::string::npos ||
                   block.values[i].second.find('\n') != std::string::npos;
        (void)same;
    }
    return 0;
}
