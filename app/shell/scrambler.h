#pragma once
// The reversible scrambler of stored proxy passwords: an RC4-style stream cipher whose key
// schedule walks the state downwards, then Base64 with a leading '#'. It hides a value
// from a casual look; it is not encryption.
#include <string>
#include <string_view>

namespace velq {

inline constexpr std::string_view kDefaultScrambleKey = "WolkenBergeFlussTals";

std::string ScrambleText(std::string_view text, std::string_view key = kDefaultScrambleKey);
// Values without the leading '#' are returned unchanged (typed in clear); a '#' value
// whose Base64 is malformed is returned unchanged too.
std::string UnscrambleText(std::string_view text, std::string_view key = kDefaultScrambleKey);

} // namespace velq
