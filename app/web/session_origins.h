#pragma once
// The listed origins of a session: the web-data server, every page address among the session
// parameters (service pages and "_Url..." addresses), the zones of `_TrustedWebZones` and the
// user's own zone setting.
#include "service/session_params.h"
#include "web/page_origins.h"

#include <string_view>

namespace velq {

void FillSessionOrigins(PageOrigins& origins, const SessionParams& params,
                        std::string_view web_data_server, std::string_view user_zones);

} // namespace velq
