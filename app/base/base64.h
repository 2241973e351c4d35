#pragma once
// Standard Base64 alphabet with '=' padding.
#include <optional>
#include <string>
#include <string_view>

namespace velq {

std::string Base64Encode(std::string_view bytes);

// Ignores CR, LF, blanks and tabs; rejects any other byte outside the alphabet, bad
// padding, or a length that is not a whole number of quads once padding is counted.
// A missing final padding is accepted.
std::optional<std::string> Base64Decode(std::string_view text);

} // namespace velq
