// "vlq://" answers of the auto-selection page: a criterion that comes out never carries a
// control byte and stays within its size.
#include "web/hand_back.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url = "vlq://" + std::string(reinterpret_cast<const char*>(data), size);
    const auto answer = velq::ParseAutoSelectionAnswer(url);
    if (!answer)
        std::abort();
    if (answer->kind != velq::AutoSelectionAnswer::Kind::Selection)
        return 0;
    if (answer->criterion.size() > velq::kMaxCriterionBytes)
        std::abort();
    for (const char c : answer->criterion)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            std::abort();
    return 0;
}
