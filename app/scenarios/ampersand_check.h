#pragma once
// The check of scenario files at start: an "&" that does not begin an entity or character
// reference ("&amp;", "&#38;", "&#x26;", "&name;") is escaped as "&amp;". One that does stays,
// so a file this program wrote comes out unchanged, and the check is idempotent.
#include <string>
#include <string_view>

namespace velq {

// The text with stray ampersands escaped; `changed` tells whether any was.
std::string EscapeStrayAmpersands(std::string_view text, bool* changed = nullptr);

} // namespace velq
