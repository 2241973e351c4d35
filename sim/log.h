#pragma once
// Event log of velqsim on stderr. Passwords never reach it: login lines are logged only
// through MaskedLoginLine.
#include <string>
#include <string_view>

namespace velq::sim {

void SetVerbose(bool verbose);
bool Verbose();
// One line "velqsim[<session>]: text"; session < 0 for server-wide events.
void LogEvent(int session, std::string_view text);
// Only with --verbose.
void LogDebug(int session, std::string_view text);
// "Luser@domain|SetSId:***" for a login line; other lines are cut to 200 bytes with their
// control bytes replaced.
std::string MaskedLoginLine(std::string_view line);
std::string Printable(std::string_view text, std::size_t max = 200);

} // namespace velq::sim
