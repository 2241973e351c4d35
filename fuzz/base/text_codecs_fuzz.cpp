// Text and numbers from the wire: cp1252 bytes survive a trip through UTF-8, UTF-8 of any
// shape converts without overrun, and a number that reads writes back to the same number.
#include "base/cp1252.h"
#include "base/numbers.h"
#include "base/ole_date.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    Check(velq::Utf8ToCp1252(velq::Cp1252ToUtf8(input)) == input);
    Check(velq::Utf8ToCp1252(input).size() <= input.size());

    if (const auto value = velq::ParseDouble(input)) {
        Check(velq::ParseDouble(velq::FormatDouble(*value)) == *value);
        for (int decimals : {0, 2, 6})
            Check(velq::ParseDouble(velq::FormatFixed(*value, decimals)).has_value());
        if (const auto parts = velq::DecodeOleDate(*value)) {
            Check(velq::IsValidDate(parts->year, parts->month, parts->day));
            Check(velq::IsValidTime(parts->hour, parts->minute, parts->second, parts->millisecond));
            Check(velq::EncodeOleDate(*parts).has_value());
        }
    }
    if (const auto number = velq::ParseInt(input))
        Check(velq::ParseInt(velq::FormatInt(*number)) == *number);
    return 0;
}
