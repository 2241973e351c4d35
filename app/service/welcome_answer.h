#pragma once
// The access server's answer "welcome <address> [<parameters>] <token>".
#include <string>
#include <string_view>
#include <vector>

namespace velq {

struct WelcomeAnswer {
    std::string data_host;
    int data_port = 9001;                // 9001 when the port is not a number
    std::vector<std::string> parameters; // name=value pieces in order ('|'-separated)
    std::string private_profile;         // from "_XDDE=" to the end, minus the last byte
    std::string token;
};

// True when `line` begins with "welcome " in any case.
bool IsWelcomeWithAddress(std::string_view line);

// Parses a whole answer line (prefix included). On a malformed answer returns false and
// says why in `why` (for the log; the user sees one fixed message).
bool ParseWelcomeAnswer(std::string_view line, WelcomeAnswer& out, std::string& why);

} // namespace velq
