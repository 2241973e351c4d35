#pragma once
// The user's program run when an alert fires: which paths are accepted, and what the program
// is told (environment variables and one JSON line on its standard input). Nothing that comes
// from the service goes into its path or arguments; it has no arguments at all.
#include "alerts/alert_data.h"

#include <string>
#include <utility>
#include <vector>

namespace velq {

// "" when `path` may be run: absolute, a regular file, executable, owned by `uid` and writable
// by nobody else (a program others can change would run with the user's rights). Otherwise the
// reason for the user (Italian, UTF-8).
std::string CheckHookProgram(const std::string& path, unsigned uid);

// VELQ_ALERT_CODE, _ISIN, _DESCRIPTION, _CONDITION, _VALUE, _TIME (UTF-8 values).
std::vector<std::pair<std::string, std::string>> HookVariables(const TDatiAlert& alert,
                                                               const std::string& condition,
                                                               const std::string& value,
                                                               const std::string& time);
// {"code":...,"isin":...,"description":...,"condition":...,"value":...,"time":...,"news":...}
std::string HookJsonLine(const TDatiAlert& alert, const std::string& condition,
                         const std::string& value, const std::string& time);

} // namespace velq
