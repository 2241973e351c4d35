/*
 * Rebuilds the PageOrigins from scratch: the given web-data server, the _WebDataServerAddress
 * value, every parameter value that starts with an http or https address, then the zones of
 * _TrustedWebZones and of the user.
 */
#include "web/session_origins.h"

#include "base/ascii.h"

namespace velq {

void FillSessionOrigins(PageOrigins& origins, const SessionParams& params,
                        std::string_view web_data_server, std::string_view user_zones) {
    origins.Clear();
    origins.AddUrl(web_data_server);
    if (const auto server = params.Value("_WebDataServerAddress"))
        origins.AddUrl(*server);
    for (const std::string& item : params.Items()) {
        const std::size_t eq = item.find('=');
        // Items are "name=value", and one without '=' is skipped; AddUrl itself drops addresses
        // that are not https or loopback http.
        if (eq == std::string::npos)
            continue;
        const std::string_view value = Trim(std::string_view(item).substr(eq + 1));
        if (StartsWithNoCase(value, "https://") || StartsWithNoCase(value, "http://"))
            origins.AddUrl(value);
    }
    if (const auto zones = params.Value("_TrustedWebZones"))
        origins.AddZones(*zones);
    origins.AddZones(user_zones);
}

} // namespace velq
