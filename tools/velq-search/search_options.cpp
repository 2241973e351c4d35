/*
 * Turns velq-search's argument list into SearchOptions and guards the texts that later go into
 * request lines. ParseSearchOptions hands each word to the shared session parser first, then
 * handles the search words itself. Only after the loop does it check that exactly one mode was
 * chosen, unless help or version was asked. PlausibleNode and IsSendableCriterion cap the length
 * and refuse control bytes. FindRequestText builds the IFIND3 line from a criterion that passed
 * IsSendableCriterion, and SearchUsage wraps the tool's own text around the shared session
 * options' usage.
 */
#include "search_options.h"

#include "base/numbers.h"

namespace velq::search_tool {

namespace {

// Longest node or criterion accepted, in bytes; longer text is refused before any request is
// built.
constexpr std::size_t kMaxArgument = 512;

// False when any byte is below 0x20 or is DEL. The cast to unsigned char keeps bytes of 0x80 and
// above, such as cp1252 or UTF-8 letters, from turning negative and being taken for control bytes.
bool Printable(const std::string& text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

// A node is looked up in the service's own tree before anything is sent; this only keeps
// out what no node can be.
bool PlausibleNode(const std::string& node) {
    // Only a leading "|" is refused; a "|" further in is kept, since groups are written as "11|AZ"
    // or "11|AZ|Azioni". Example: "11|AZ" passes, while "|AZ" and "" fail.
    return !node.empty() && node.size() <= kMaxArgument && Printable(node) && node.front() != '|';
}

} // namespace

// Same length and byte limits as a node, but a "|" at any position fails. Example:
// "MKT=11;GRP=BAN" passes, "MKT=11|4" does not.
bool IsSendableCriterion(const std::string& criterion) {
    return !criterion.empty() && criterion.size() <= kMaxArgument && Printable(criterion) &&
           criterion.find('|') == std::string::npos;
}

// Example: criterion MKT=11 with column 4 gives "IFIND3 MKT=11|4|". Nothing is checked here, so
// the criterion must already have passed IsSendableCriterion.
std::string FindRequestText(const std::string& criterion, int sort_column) {
    return "IFIND3 " + criterion + "|" + std::to_string(sort_column) + "|";
}

bool ParseSearchOptions(const std::vector<std::string>& args, SearchOptions& out,
                        std::string& error) {
    // Resets every field first, so a reused SearchOptions keeps nothing from an earlier parse.
    out = SearchOptions{};
    // Counts every --markets, --list and --find seen. Two different modes, or the same one given
    // twice, are refused after the loop, even though the last one has already overwritten mode.
    int modes = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Bare words and a lone "-" are refused, because every argument of this tool is either an
        // option or the value an option takes.
        if (arg.empty() || arg[0] != '-' || arg == "-") {
            error = "unexpected argument \"" + arg + "\" (give --markets, --list or --find)";
            return false;
        }
        const cli::OptionWord word = cli::SplitOptionWord(arg);
        const std::string& name = word.name;
        // The shared session parser sees each word first. Yes means it used the word, and any
        // value it took by advancing i. Error means it has left its message in error.
        switch (cli::TakeSessionOption(args, i, word, out, error)) {
        case cli::OptionTaken::Yes:
            continue;
        case cli::OptionTaken::Error:
            return false;
        case cli::OptionTaken::No:
            break;
        }
        // For --markets, the flag's value goes into a local that is then dropped, so the option
        // always selects the Markets mode whatever value it carries.
        const auto flag = [&](bool& target) { return cli::TakeFlag(word, target, error); };
        std::string value;
        if (name == "--groups") {
            if (!flag(out.groups))
                return false;
        } else if (name == "-m" || name == "--markets") {
            bool markets = false;
            if (!flag(markets))
                return false;
            out.mode = SearchMode::Markets;
            ++modes;
        } else if (name == "-l" || name == "--list") {
            if (!cli::TakeOptionValue(args, i, word, value, error))
                return false;
            // This is only a shape check; whether the node exists is learned from the service's
            // tree, and a missing one gives exit code 4.
            if (!PlausibleNode(value)) {
                error = "--list wants a market or a group, such as 11 or \"11|AZ\", not \"" +
                        value + "\"";
                return false;
            }
            out.node = value;
            out.mode = SearchMode::List;
            ++modes;
        } else if (name == "-f" || name == "--find") {
            if (!cli::TakeOptionValue(args, i, word, value, error))
                return false;
            if (!IsSendableCriterion(value)) {
                error = "--find wants a criterion without \"|\" or control characters, such as "
                        "MKT=11, not \"" +
                        value + "\"";
                return false;
            }
            out.criterion = value;
            out.mode = SearchMode::Find;
            ++modes;
        } else if (name == "--sort") {
            if (!cli::TakeOptionValue(args, i, word, value, error))
                return false;
            // The range check runs on the parsed value before it is narrowed to int, so a huge
            // number is refused rather than wrapped. Column 0 is the default.
            const auto n = ParseInt(value);
            if (!n || *n < 0 || *n > 9999) {
                error = "--sort wants a column number from 0 to 9999, not \"" + value + "\"";
                return false;
            }
            out.sort_column = static_cast<int>(*n);
        } else if (name == "-t" || name == "--timeout") {
            if (!cli::TakeOptionValue(args, i, word, value, error))
                return false;
            const auto n = ParseInt(value);
            // Zero is refused along with negatives; the value bounds the wait for each answer, at
            // most an hour.
            if (!n || *n <= 0 || *n > 3600) {
                error = "--timeout wants seconds from 1 to 3600, not \"" + value + "\"";
                return false;
            }
            out.timeout_seconds = static_cast<int>(*n);
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    // Help and version return success before the mode checks, so "--help" alone is accepted.
    if (out.help || out.version)
        return true;
    if (modes == 0) {
        error = "nothing to search: give --markets, --list NODE or --find CRITERION";
        return false;
    }
    if (modes > 1) {
        error = "give only one of --markets, --list and --find";
        return false;
    }
    // --groups without any mode also lands here, since mode is then None.
    if (out.groups && out.mode != SearchMode::Markets) {
        error = "--groups goes with --markets";
        return false;
    }
    return true;
}

// The shared session options' usage is spliced in between the tool's own options and --help, so
// the help text shows one option block.
std::string SearchUsage() {
    return R"(Usage: velq-search [OPTIONS] --markets [--groups]
       velq-search [OPTIONS] --list NODE
       velq-search [OPTIONS] --find CRITERION [--sort COLUMN]

Logs in to the quote service as the Velquote program does and prints one of the service's
instrument lists, so that table files can be made from them with a script:

  --markets            the markets of the service (with --groups, each market's groups too,
                       as the program's search window shows them)
  --list NODE          the content of a node of the market tree: a market (11) gives its
                       groups, a group gives its instruments. A group is written as the
                       market, the group code and, if wanted, its name: "11|AZ" or
                       "11|AZ|Azioni"
  --find CRITERION     the instruments the service selects by a criterion, in the service's
                       order (the request of a table's automatic insertion), such as MKT=11
                       or "MKT=11;GRP=BAN"

Every list is printed as CSV with a header line (fields quoted as RFC 4180 asks, UTF-8,
lines ended by LF), or with --json as one JSON object a line. Both have the same fields:
  kind         market, group or instrument
  node         the tree node the row belongs to (a market's code, a group's full code as
               --list takes it, or the criterion of --find)
  code         the market, group or instrument code
  description  the name the service gives it
Markets and groups come sorted by name, a node's instruments by description, a criterion's
list as the service sends it.

Options:
      --groups             with --markets, ask each market for its groups
      --sort COLUMN        with --find, the column number the service sorts by (default 0)
      --json               JSON lines instead of CSV
  -t, --timeout SECONDS    longest wait for each answer of the service (default 15)
)" + std::string(cli::SessionOptionsUsage()) +
           R"(  -h, --help               this text
      --version            the program's version

Credentials come from where the program keeps them (the desktop keyring, or the user-only
file of the data folder when no keyring runs or VELQ_NO_KEYRING is set). When none are
stored for the user, the password is asked on the terminal without echo; when standard
input is not a terminal, it is read from its first line. It is never taken from the command
line.

Connection progress and errors go to stderr. The rows are printed only once the whole list
is in. Exit status: 0 listed, 1 bad command line or setup, 2 login refused or no market
list from the service, 3 the service did not answer in time (or did not complete the
start-up within 120 s), 4 the market or group is not in the service's tree, 130
interrupted (Ctrl+C).

Examples:
  velq-search --server 127.0.0.1:40123 --user demo@VLQ --markets --groups
  velq-search --list "11|AZ" > azioni.csv
  velq-search --json --find "MKT=11;GRP=BAN" --sort 4
)";
}

} // namespace velq::search_tool
