#pragma once
// Request tags: a fresh GUID text with a short prefix after its brace, e.g.
// "{SQLM-1B4E28BA-2FA1-11D2-883F-0016D3CCA427}" or "{GSCE-name-1B4E...}".
#include <string>
#include <string_view>

namespace velq {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex, random (version 4).
std::string NewGuidText();

// "{" + prefix + "-" + [name + "-"] + the GUID without its opening brace.
std::string NewRequestTag(std::string_view prefix, std::string_view name = {});

// True when `line` starts with "{" + prefix + "-" (prefix compared without ASCII case).
bool HasTagPrefix(std::string_view line, std::string_view prefix);

} // namespace velq
