#pragma once
// The addresses of the service pages the program opens itself: an instrument's detail page and
// the auto-selection page of a table. Plain C++: the templates come from the session (or the
// defaults below on the web-data server); what is put into them is percent-encoded, so a code,
// a criterion or a service value can add a parameter to neither.
#include <string>
#include <string_view>

namespace velq {

inline constexpr const char* kDetailPagePath =
    "/Instrument/scheda.aspx?eid=$(QZSID)&lang=$(LANG)$(REQUESTPARAMS)";
inline constexpr const char* kAutoSelectionPath =
    "/Watchlist/AutoSelection.aspx?eid=$(QZSID)&epp=$(PRIVPROF)&lang=$(LANG)$(REQUESTPARAMS)";

// `url_template` with "$(REQUESTPARAMS)" replaced by "&allowPush=" + `allow_push` + "&code=" +
// Base64 of `code`. The other macros are left for the program's expansion.
std::string DetailPageUrl(std::string_view url_template, std::string_view allow_push,
                          std::string_view code);

// `url_template` with "$(REQUESTPARAMS)" replaced by "&esc=" + the criterion (cp1252; only
// when there is one) and "&mr=" + the most instruments a table may take.
std::string AutoSelectionUrl(std::string_view url_template, std::string_view criterion,
                             long long max_instruments);

} // namespace velq
