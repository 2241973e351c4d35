#pragma once
// Questions on the terminal: a user name, and a password read without echo.
#include <optional>
#include <string>

namespace velq::cli {

// Asks on the controlling terminal; without one, reads the first line of standard input
// (a password piped in). nullopt when nothing could be read.
std::optional<std::string> AskLine(const std::string& prompt);
std::optional<std::string> AskSecret(const std::string& prompt);

} // namespace velq::cli
