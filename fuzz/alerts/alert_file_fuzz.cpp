// Alert files come from the user's folder, written by this or older versions or by hand: both
// readers must cope with any bytes, and what they read must survive a write/read round trip.
#include "alerts/alert_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<velq::TDatiAlert> alerts;
    if (velq::ReadAlertXml(text, alerts)) {
        const std::string written = velq::WriteAlertXml(alerts);
        std::vector<velq::TDatiAlert> again;
        if (!velq::ReadAlertXml(written, again) || again.size() != alerts.size())
            std::abort();
        if (velq::WriteAlertXml(again) != written)
            std::abort();
    }
    const std::vector<velq::TDatiAlert> legacy = velq::ReadLegacyAlerts(text);
    std::vector<velq::TDatiAlert> converted;
    if (!velq::ReadAlertXml(velq::WriteAlertXml(legacy), converted) ||
        converted.size() != legacy.size())
        std::abort();
    return 0;
}
