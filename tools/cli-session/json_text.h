#pragma once
// JSON string contents for the tools' JSON lines.
#include <string>
#include <string_view>

namespace velq::cli {

// Quotes, backslashes and control characters escaped (input is UTF-8).
void AppendJsonEscaped(std::string& out, std::string_view utf8);

} // namespace velq::cli
