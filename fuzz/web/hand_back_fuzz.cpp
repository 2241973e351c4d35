// Page texts handed back before a navigation: whatever they hold, only guarded codes and clean
// descriptions come out, never more than the cap.
#include "base/name_guard.h"
#include "web/hand_back.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the element, the rest is its text.
    const char* id = velq::kHandBackIds[data[0] % 4];
    velq::HandBackTexts texts;
    texts.elements.push_back({id, std::string(reinterpret_cast<const char*>(data + 1), size - 1)});
    const velq::HandBack h = velq::ReadHandBack(texts);
    if (h.add_list.size() > velq::kMaxHandBackCodes)
        std::abort();
    auto check = [](const velq::InstrumentRef& r) {
        if (!velq::IsSafeCode(r.code) ||
            r.description.find_first_of("\r\n|") != std::string::npos)
            std::abort();
    };
    for (const velq::InstrumentRef& r : h.add_list)
        check(r);
    if (h.detail)
        check(*h.detail);
    if (h.chart)
        check(*h.chart);
    return 0;
}
