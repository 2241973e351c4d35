// Table files come from the user's folder, scenarios and the service: every reader must cope
// with any bytes, and a parsed document must survive a write/read round trip unchanged.
#include "tables/table_conversion.h"
#include "tables/table_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velq::TableDocument doc;
    if (velq::ParseTableXml(text, doc)) {
        const std::string written = velq::WriteTableXml(doc);
        velq::TableDocument again;
        if (!velq::ParseTableXml(written, again))
            std::abort();
        if (velq::WriteTableXml(again) != written)
            std::abort();
    }
    const velq::UpgradeResult upgrade = velq::UpgradeVlq1Text(text, "fuzz");
    if (upgrade.status == velq::UpgradeStatus::Upgraded) {
        velq::TableDocument upgraded;
        if (!velq::ParseTableXml(upgrade.text, upgraded))
            std::abort();
    }
    const velq::TblConversion tbl = velq::ConvertTblText(text, "fuzz");
    if (tbl.complete &&
        velq::UpgradeVlq1Text(tbl.text, "fuzz").status == velq::UpgradeStatus::NotVlq1)
        std::abort();
    return 0;
}
