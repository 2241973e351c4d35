/*
 * Fills each "$(REQUESTPARAMS)" of a page template with percent-encoded parameters; the detail
 * page's code is Base64-encoded first.
 */
#include "web/page_addresses.h"

#include "base/ascii.h"
#include "base/base64.h"

namespace velq {

std::string DetailPageUrl(std::string_view url_template, std::string_view allow_push,
                          std::string_view code) {
    const std::string params = "&allowPush=" + PercentEncode(allow_push) +
                               "&code=" + PercentEncode(Base64Encode(code));
    return ReplaceAll(std::string(url_template), "$(REQUESTPARAMS)", params);
}

std::string AutoSelectionUrl(std::string_view url_template, std::string_view criterion,
                             long long max_instruments) {
    std::string params;
    // An empty criterion leaves out "&esc=" altogether, while "&mr=" is always present, for
    // example "&mr=50".
    if (!criterion.empty())
        params = "&esc=" + PercentEncode(criterion);
    params += "&mr=" + std::to_string(max_instruments);
    return ReplaceAll(std::string(url_template), "$(REQUESTPARAMS)", params);
}

} // namespace velq
