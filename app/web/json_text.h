#pragma once
// Text that goes into a page's script as a string literal. Every value a page receives from
// the program passes here, so no value can end the literal or the script around it.
#include <string>
#include <string_view>

namespace velq {

// `utf8` as a double-quoted JavaScript/JSON string literal: quotation marks, backslashes and
// slashes escaped ("</script>" cannot close a tag), control bytes as \b \t \n \f \r or \u00XX,
// DEL, U+2028 and U+2029 as \u escapes; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string JsonString(std::string_view utf8);
void AppendJsonString(std::string& out, std::string_view utf8);

} // namespace velq

namespace velq {
// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);
} // namespace velq
