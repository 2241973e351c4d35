/*
 * Writes event lines to stderr, with debug lines gated by a process-wide verbose flag, and turns
 * text into a printable form for them.
 */
#include "log.h"

#include "client_line.h"

#include <cstdio>

namespace velq::sim {

namespace {
bool g_verbose = false;
}

void SetVerbose(bool verbose) {
    g_verbose = verbose;
}
bool Verbose() {
    return g_verbose;
}

// Control bytes and DEL become '.', and text longer than max is cut to max bytes followed by
// "...". With max 3, "abcd" becomes "abc...".
std::string Printable(std::string_view text, std::size_t max) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < max; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out.push_back(c < 0x20 || c == 0x7F ? '.' : static_cast<char>(c));
    }
    if (text.size() > max)
        out += "...";
    return out;
}

std::string MaskedLoginLine(std::string_view line) {
    // Rebuilds the line from the parsed user and domain, each cut to 64 bytes, and puts a fixed
    // mask in place of the password. A line that does not parse is replaced by a fixed text.
    if (const auto login = ParseAccessLogin(line))
        return "L" + Printable(login->user, 64) + "@" + Printable(login->domain, 64) +
               " password=***";
    return "(login line not shown)";
}

void LogEvent(int session, std::string_view text) {
    if (session >= 0)
        std::fprintf(stderr, "velqsim[%d]: %.*s\n", session, static_cast<int>(text.size()),
                     text.data());
    else
        std::fprintf(stderr, "velqsim: %.*s\n", static_cast<int>(text.size()), text.data());
}

void LogDebug(int session, std::string_view text) {
    if (g_verbose)
        LogEvent(session, text);
}

} // namespace velq::sim
