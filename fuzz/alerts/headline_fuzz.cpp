// Headline lines come from the service: any bytes must be read or refused safely, and a read
// headline written back in the same form must read the same.
#include "base/base64.h"
#include "service/headline.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto h = velq::ParseHeadline(line);
    if (!h || h->kind != 'I')
        return 0;
    std::string time = "x";
    if (h->time) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", h->time->year, h->time->month,
                      h->time->day, h->time->hour, h->time->minute, h->time->second);
        time = buf;
    }
    const std::string again_line = "HN I|" + h->id1 + "|" + h->id2 + "|" + time + "|" +
                                   velq::Base64Encode(h->instruments) + "|" +
                                   velq::Base64Encode(h->link) + "|" + velq::Base64Encode(h->title);
    const auto again = velq::ParseHeadline(again_line);
    if (!again || again->id1 != h->id1 || again->id2 != h->id2 || again->time != h->time ||
        again->instruments != h->instruments || again->link != h->link || again->title != h->title)
        std::abort();
    return 0;
}
