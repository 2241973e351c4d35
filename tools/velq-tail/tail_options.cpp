/*
 * Turns velq-tail's arguments into TailOptions and builds the subscription text from them.
 * ParseTailOptions walks the arguments once. Bare words, and every word after "--", are codes
 * checked by IsSubscribableCode. Option words are tried first as shared session options, then as
 * velq-tail's own. SubscriptionCodes adds the book mark and drops duplicates, and
 * FullSubscriptionLine joins the result after a verb.
 */
#include "tail_options.h"

#include "base/name_guard.h"
#include "base/numbers.h"

#include <string_view>

namespace velq::tail {

// Only one trailing '!' is stripped as the book mark. A second one stays and is refused by the
// final check, so "ABC!!" fails.
bool IsSubscribableCode(const std::string& code) {
    std::string_view c = code;
    if (!c.empty() && c.back() == '!')
        c.remove_suffix(1);
    if (!IsSafeCode(c))
        return false;
    // FullSubscriptionLine writes the items as ",+CODE", so a code that starts with a sign could
    // change the item's meaning.
    if (c.front() == '+' || c.front() == '-')
        return false;
    return c.find_first_of("*!") == std::string_view::npos;
}

bool ParseTailOptions(const std::vector<std::string>& args, TailOptions& out, std::string& error) {
    // Resetting out first means nothing from an earlier parse survives into this one.
    out = TailOptions{};
    bool only_codes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Empty words and a lone "-" are not options, so they go to the code check like any other
        // word.
        if (only_codes || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!IsSubscribableCode(arg)) {
                error = "not an instrument code: \"" + arg + "\"";
                return false;
            }
            out.codes.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_codes = true;
            continue;
        }
        const cli::OptionWord word = cli::SplitOptionWord(arg);
        const std::string& name = word.name;
        // The shared session options get each option word first; a word they take never reaches
        // velq-tail's own options below.
        switch (cli::TakeSessionOption(args, i, word, out, error)) {
        case cli::OptionTaken::Yes:
            continue;
        case cli::OptionTaken::Error:
            return false;
        case cli::OptionTaken::No:
            break;
        }
        auto flag = [&](bool& target) { return cli::TakeFlag(word, target, error); };
        std::string value;
        if (name == "--book") {
            if (!flag(out.book))
                return false;
        } else if (name == "-n" || name == "--count") {
            if (!cli::TakeOptionValue(args, i, word, value, error))
                return false;
            const auto n = ParseInt(value);
            // Zero is refused as well, because count 0 is kept to mean no limit. For example, "-n
            // 0" and "-n -3" are errors, while "-n 5" sets 5.
            if (!n || *n <= 0) {
                error = "--count wants a positive number, not \"" + value + "\"";
                return false;
            }
            out.count = static_cast<std::uint64_t>(*n);
        } else if (name == "--record") {
            if (!cli::TakeOptionValue(args, i, word, value, error))
                return false;
            if (value.empty()) {
                error = "--record wants a file name";
                return false;
            }
            out.record_file = value;
        } else if (name == "--separators") {
            if (!cli::TakeOptionValue(args, i, word, value, error))
                return false;
            // Each separator must be printable ASCII other than a space and not a digit. There may
            // be one or two of them, and two must differ: ",." and "." pass, while ",,", "0" and
            // ",.;" are refused.
            bool bad_char = false;
            for (char c : value)
                bad_char = bad_char || c < '!' || c > '~' || (c >= '0' && c <= '9');
            if (value.empty() || value.size() > 2 || bad_char ||
                (value.size() == 2 && value[0] == value[1])) {
                error = "--separators wants the decimal separator and an optional thousands "
                        "separator, such as \",.\" or \".\"";
                return false;
            }
            out.separators = value;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    // Help and version are checked before the code check, so "--help" alone succeeds without any
    // code.
    if (out.help || out.version)
        return true;
    if (out.codes.empty()) {
        error = "no instrument code given";
        return false;
    }
    return true;
}

// With --book, '!' is added to each code that lacks it. Duplicates are then dropped, keeping the
// first occurrence in order, so "A A!" with --book yields just "A!". The duplicate check compares
// the marked forms.
std::vector<std::string> SubscriptionCodes(const TailOptions& options) {
    std::vector<std::string> codes;
    for (const std::string& code : options.codes) {
        std::string c = code;
        if (options.book && c.back() != '!')
            c += '!';
        bool seen = false;
        for (const std::string& other : codes)
            seen = seen || other == c;
        if (!seen)
            codes.push_back(c);
    }
    return codes;
}

// For example, verb "AS" with codes {"A", "B!"} gives "AS-*,+A,B!", and with no codes gives
// "AS-*".
std::string FullSubscriptionLine(const std::string& verb, const std::vector<std::string>& codes) {
    std::string line = verb + "-*";
    for (std::size_t i = 0; i < codes.size(); ++i)
        line += (i == 0 ? ",+" : ",") + codes[i];
    return line;
}

const char* TailUsage() {
    return R"(Usage: velq-tail [OPTIONS] CODE...

Logs in to the quote service as the Velquote program does, subscribes the instrument codes
given and prints every field update as it arrives, until interrupted (Ctrl+C) or until
--count records have been printed.

Each update is one line. By default the columns are tab-separated:
  code  field  value  text  detail
value is the decoded number with '.' as decimal separator (or the code behind a text), text
is what the program's grid shows, detail the trend mark of a last price, the phase letter,
the book side and level or the catalogue column. With --json every line is a JSON object
with the keys code, field, value, text and, when they apply, mark, level, raw, column, book.

Options:
  -s, --server HOST:PORT   access server to log in to (repeatable; default: the servers
                           of the settings file, as the program uses them)
  -u, --user USER[@DOMAIN] service user (default: the user stored by the program)
  -d, --domain DOMAIN      login domain (default: LoginDomain of the settings, else VLQ)
      --ask-password       ask for the password even when one is stored
  -n, --count N            stop after N records (one record: one instrument's update)
      --book               ask the book of every code (or end a code with '!')
      --json               JSON lines instead of tab-separated columns
      --separators DT      decimal and thousands separator of the texts, such as ",."
                           (default: the system's, as the program shows them)
      --settings-folder DIR  data folder of the program, as its /Settings= (default:
                           $XDG_DATA_HOME/velquote, usually ~/.local/share/velquote)
      --settings FILE      settings file (default: velqapp.ini in the data folder)
      --record FILE        also write the raw bytes received from the data server to FILE
                           (for test fixtures; written when velq-tail ends)
  -v, --verbose            show the connection monitor on stderr (passwords masked)
  -h, --help               this text
      --version            the program's version

Credentials come from where the program keeps them (the desktop keyring, or the user-only
file of the data folder when no keyring runs or VELQ_NO_KEYRING is set). When none are
stored for the user, the password is asked on the terminal without echo; when standard
input is not a terminal, it is read from its first line. It is never taken from the command
line.

Connection progress and errors go to stderr. Exit status: 0 done or interrupted, 1 bad
command line or setup, 2 login refused or the service's reference data unavailable.

Example:
  velq-tail --server 127.0.0.1:40123 --user demo@VLQ --count 20 11_TAALN 11_NELDO!
)";
}

} // namespace velq::tail
