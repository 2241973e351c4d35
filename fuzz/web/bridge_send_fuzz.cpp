// Messages a page sends through `external`: the page's codes stay guarded and capped, and the
// scripts the bridge answers with are built from handler names that are identifiers.
#include "base/name_guard.h"
#include "web/page_bridge_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // Up to the first NUL: the message handler's name; the rest: messages split at NULs.
    const std::size_t cut = all.find('\0');
    velq::PageBridgeState bridge;
    const std::string opened = bridge.Open("", all.substr(0, cut), "", "");
    if (!opened.empty())
        std::abort(); // no open handler was given
    std::string_view rest = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    while (true) {
        const std::size_t next = rest.find('\0');
        const velq::BridgeSendResult r = bridge.Send(rest.substr(0, next));
        (void)r;
        if (next == std::string_view::npos)
            break;
        rest.remove_prefix(next + 1);
    }
    if (bridge.Codes().size() > velq::kMaxPageCodes)
        std::abort();
    for (const std::string& code : bridge.Codes().Codes())
        if (!velq::IsSafeCode(code))
            std::abort();
    (void)bridge.MessageScript(all);
    return 0;
}
