/*
 * Turns command-line arguments into SimOptions, and maps line modes to and from their option
 * names. ParseOptions fills a fresh SimOptions and copies it to out only when every argument is
 * accepted, so a failure leaves out unchanged. Numeric values are checked against their ranges by
 * the ParseValue template.
 */
#include "options.h"

#include <charconv>

namespace velq::sim {

// These are the names --lines uses: Checksummed is "hash" and Unchecked is "at". A value outside
// the enum also gives "mixed".
const char* LineModeName(LineMode mode) {
    switch (mode) {
    case LineMode::Plain:
        return "plain";
    case LineMode::Checksummed:
        return "hash";
    case LineMode::Unchecked:
        return "at";
    case LineMode::Mixed:
        return "mixed";
    }
    return "mixed";
}

// Does the reverse of LineModeName by trying each mode in turn. An unknown name gives nullopt.
std::optional<LineMode> LineModeFromName(std::string_view name) {
    for (const LineMode m :
         {LineMode::Plain, LineMode::Checksummed, LineMode::Unchecked, LineMode::Mixed})
        if (name == LineModeName(m))
            return m;
    return std::nullopt;
}

namespace {

// The whole text must parse as T within [min, max]. For example, "80x" fails on the trailing
// character and "-1" fails a minimum of 0. out is only written on success.
template <typename T> bool ParseValue(const std::string& text, T min, T max, T& out) {
    T v{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

bool ParseOptions(const std::vector<std::string>& args, SimOptions& out, std::string* error) {
    SimOptions o;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_value = false;
        // Only arguments starting with "--" are split at their first '='. The value keeps any
        // later '=' characters.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_value = true;
        }
        // take returns the inline value, or else uses up the next argument and advances i. It
        // returns false when no argument is left.
        auto take = [&]() -> bool {
            if (has_value)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        // A flag ignores any inline value, so "--help=x" still sets help.
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--verbose" || name == "-v") {
            o.verbose = true;
        } else if (name == "--access-port" || name == "--data-port" || name == "--control-port") {
            int port = 0;
            // Port 0 is accepted and, as the usage text says, means any free port.
            if (!take() || !ParseValue(value, 0, 65535, port))
                return fail(name + " needs a port number 0..65535");
            (name == "--access-port" ? o.access_port
             : name == "--data-port" ? o.data_port
                                     : o.control_port) = port;
        } else if (name == "--web-port") {
            int port = 0;
            if (!take() || !ParseValue(value, 0, 65535, port))
                return fail(name + " needs a port number 0..65535");
            o.web_port = port;
        } else if (name == "--control-secret") {
            if (!take() || value.empty())
                return fail("--control-secret needs a text");
            o.control_secret = value;
        } else if (name == "--data-dir") {
            if (!take() || value.empty())
                return fail("--data-dir needs a folder");
            o.data_dir = value;
        } else if (name == "--config") {
            if (!take() || value.empty())
                return fail("--config needs a file");
            o.config = value;
        } else if (name == "--seed") {
            // The seed may be any unsigned 64-bit value.
            if (!take() || !ParseValue<std::uint64_t>(value, 0, UINT64_MAX, o.seed))
                return fail("--seed needs a non-negative integer");
        } else if (name == "--rate") {
            // The rate is a double, so it may be fractional, and it may be 0.
            if (!take() || !ParseValue(value, 0.0, 5e6, o.rate))
                return fail("--rate needs records per second, 0..5000000");
        } else if (name == "--lines") {
            if (!take())
                return fail("--lines needs plain, hash, at or mixed");
            const auto mode = LineModeFromName(value);
            if (!mode)
                return fail("--lines needs plain, hash, at or mixed");
            o.lines = *mode;
        } else if (name == "--keepalive-ms") {
            if (!take() || !ParseValue(value, 100, 3600000, o.keepalive_ms))
                return fail("--keepalive-ms needs 100..3600000");
        } else if (name == "--idle-timeout-ms") {
            // A value of 0 turns the idle timeout off.
            if (!take() || !ParseValue(value, 0, 86400000, o.idle_timeout_ms))
                return fail("--idle-timeout-ms needs 0..86400000 (0 = never)");
        } else if (name == "--headline-every") {
            // A value of 0 turns headlines off.
            if (!take() || !ParseValue(value, 0, 86400, o.headline_every_s))
                return fail("--headline-every needs seconds, 0..86400 (0 = never)");
        } else if (name == "--fault") {
            if (!take())
                return fail("--fault needs NAME[=VALUE]");
            std::string why;
            // Each --fault is applied to o.faults in turn, so the option can be repeated.
            if (!ApplyFault(o.faults, value, &why))
                return fail("--fault " + value + ": " + why);
        } else {
            // Any other argument, including a bare value with no option, is an error.
            return fail("unknown option: " + args[i]);
        }
    }
    // When the same option appears twice, the later one wins.
    out = o;
    return true;
}

std::string UsageText() {
    return "usage: velqsim [--access-port N] [--data-port N] [--data-dir DIR] [--seed N]\n"
           "               [--rate RECORDS_PER_SEC] [--config FILE] [--fault NAME[=VALUE] ...]\n"
           "               [--lines plain|hash|at|mixed] [--control-port N [--control-secret S]]\n"
           "               [--web-port N]\n"
           "               [--keepalive-ms N] [--idle-timeout-ms N] [--headline-every S]\n"
           "               [--verbose]\n"
           "Ports default to 0 (any free port); velqsim listens on 127.0.0.1 only and prints\n"
           "'velqsim ready access=<port> data=<port>' once listening. See docs/velqsim.md.\n";
}

} // namespace velq::sim
