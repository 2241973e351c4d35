/*
 * Splits the access server's welcome line into the data-server host and port, the '|'-separated
 * parameters, the _XDDE private profile and the trailing token. For "welcome h:9100 [a=1|b=2] T"
 * it gives host "h", port 9100, parameters "a=1" and "b=2", and token "T".
 */
#include "service/welcome_answer.h"

#include "base/numbers.h"
#include "base/ascii.h"

namespace velq {

bool IsWelcomeWithAddress(std::string_view line) {
    return StartsWithNoCase(line, "welcome ");
}

bool ParseWelcomeAnswer(std::string_view line, WelcomeAnswer& out, std::string& why) {
    out = WelcomeAnswer{};
    if (!IsWelcomeWithAddress(line)) {
        why = "not a welcome answer";
        return false;
    }
    // 8 is the length of "welcome ".
    std::string_view rest = line.substr(8);
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) {
        why = "no blank after the address";
        return false;
    }
    const std::string_view address = rest.substr(0, blank);
    rest = Trim(rest.substr(blank + 1));

    // The first ']' closes the parameters. Everything after it, trimmed, is the token, even when
    // that is empty.
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
        why = "no ']' in the answer";
        return false;
    }
    out.token = std::string(Trim(rest.substr(close + 1)));
    const std::string_view before = rest.substr(0, close);
    const std::size_t open = before.find('[');
    if (open == std::string_view::npos) {
        why = "no '[' before ']'";
        return false;
    }
    const std::string_view params = Trim(before.substr(open + 1));

    const std::size_t xdde = params.find("_XDDE=");
    if (xdde != std::string_view::npos && params.size() > xdde) {
        const std::string_view tail = params.substr(xdde);
        // The profile runs from "_XDDE=" to the end of the whole parameter text, later '|' pieces
        // included, and loses its last byte.
        out.private_profile = std::string(tail.substr(0, tail.size() - 1));
    }
    if (!params.empty()) {
        std::size_t start = 0;
        // A trailing '|' yields a final empty piece; empty parameter text yields no pieces.
        while (true) {
            const std::size_t bar = params.find('|', start);
            out.parameters.emplace_back(params.substr(start, bar - start));
            if (bar == std::string_view::npos)
                break;
            start = bar + 1;
        }
    }

    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
        why = "no ':' in the data-server address";
        return false;
    }
    // The address is checked only after the parameters, so on these failures out already holds the
    // token and parameters.
    out.data_host = std::string(Trim(address.substr(0, colon)));
    const auto port = ParseInt(Trim(address.substr(colon + 1)));
    // A missing, non-numeric or out-of-range port falls back to 9001: "h:0" and "h:x" both give
    // 9001.
    out.data_port = (port && *port > 0 && *port < 65536) ? static_cast<int>(*port) : 9001;
    if (out.data_host.empty()) {
        why = "empty data-server host";
        return false;
    }
    return true;
}

} // namespace velq
