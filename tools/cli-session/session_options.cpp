/*
 * Parses the options shared by the tools. SplitOptionWord breaks "--name=value" apart, and
 * TakeSessionOption matches the name, reading flags with TakeFlag and values with TakeOptionValue.
 * Server, user and domain values are checked before they are stored in SessionOptions. A name it
 * does not know returns No, leaving i and error untouched, so the tool can try its own options.
 */
#include "session_options.h"

#include "base/numbers.h"

#include <string_view>

namespace velq::cli {

namespace {

// The split is at the last colon, so "a:b:443" gives host "a:b". The host must be non-empty with
// no control characters, spaces, '=' or '|', and the port must be 1 to 65535, so "h:0" is refused.
bool ValidServer(const std::string& entry) {
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (char c : entry.substr(0, colon))
        if (static_cast<unsigned char>(c) <= ' ' || c == '=' || c == '|')
            return false;
    const auto port = ParseInt(std::string_view(entry).substr(colon + 1));
    return port && *port > 0 && *port < 65536;
}

// User and domain names go into the login line: no separators of its fields.
bool ValidLoginName(const std::string& name) {
    return !name.empty() && name.find_first_of("@|: \t") == std::string::npos;
}

} // namespace

// Only words starting with "--" are split, at the first '=': "--server=a=b" gives value "a=b",
// while "-s=x" stays whole and matches no option.
OptionWord SplitOptionWord(const std::string& arg) {
    OptionWord word{arg, {}, false};
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        word.name = arg.substr(0, eq);
        word.inline_value = arg.substr(eq + 1);
        word.has_inline = true;
    }
    return word;
}

// When the option is the last word, this fails with an error. Otherwise i moves onto the value
// word, so the caller's loop skips it.
bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, const OptionWord& word,
                     std::string& value, std::string& error) {
    if (word.has_inline) {
        value = word.inline_value;
        return true;
    }
    if (i + 1 >= args.size()) {
        error = "option " + args[i] + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

// "--json=1" is an error, not a true flag.
bool TakeFlag(const OptionWord& word, bool& target, std::string& error) {
    if (word.has_inline) {
        error = "option " + word.name + " takes no value";
        return false;
    }
    target = true;
    return true;
}

OptionTaken TakeSessionOption(const std::vector<std::string>& args, std::size_t& i,
                              const OptionWord& word, SessionOptions& out, std::string& error) {
    const std::string& name = word.name;
    const auto flag = [&](bool& target) {
        return TakeFlag(word, target, error) ? OptionTaken::Yes : OptionTaken::Error;
    };
    if (name == "-v" || name == "--verbose")
        return flag(out.verbose);
    if (name == "--ask-password")
        return flag(out.ask_password);
    if (name == "--json")
        return flag(out.json);
    if (name == "-h" || name == "--help")
        return flag(out.help);
    if (name == "--version")
        return flag(out.version);
    // The names that take a value; any other name is not a shared option.
    const bool known = name == "-s" || name == "--server" || name == "-u" || name == "--user" ||
                       name == "-d" || name == "--domain" || name == "--settings-folder" ||
                       name == "--settings";
    if (!known)
        return OptionTaken::No;
    std::string value;
    if (!TakeOptionValue(args, i, word, value, error))
        return OptionTaken::Error;
    // Each --server appends, so the order given is the order tried.
    if (name == "-s" || name == "--server") {
        if (!ValidServer(value)) {
            error = "--server wants HOST:PORT, not \"" + value + "\"";
            return OptionTaken::Error;
        }
        out.servers.push_back(value);
    } else if (name == "-u" || name == "--user") {
        // The split is at the first '@': "abc@VLQ" gives user "abc" and domain "VLQ", and "a@b@c"
        // fails because "b@c" holds '@'. Without '@' the whole value is the user, and any domain
        // set earlier stays.
        const std::size_t at = value.find('@');
        out.user = value.substr(0, at);
        if (at != std::string::npos)
            out.domain = value.substr(at + 1);
        if (!ValidLoginName(out.user) || (!out.domain.empty() && !ValidLoginName(out.domain))) {
            error = "--user wants USER or USER@DOMAIN, not \"" + value + "\"";
            return OptionTaken::Error;
        }
    } else if (name == "-d" || name == "--domain") {
        if (!ValidLoginName(value)) {
            error = "--domain wants a domain name, not \"" + value + "\"";
            return OptionTaken::Error;
        }
        out.domain = value;
    } else if (name == "--settings-folder") {
        // The settings paths are stored as given, without checks.
        out.settings_folder = value;
    } else {
        out.settings_file = value;
    }
    return OptionTaken::Yes;
}

const char* SessionOptionsUsage() {
    return R"(  -s, --server HOST:PORT   access server to log in to (repeatable; default: the servers
                           of the settings file, as the program uses them)
  -u, --user USER[@DOMAIN] service user (default: the user stored by the program)
  -d, --domain DOMAIN      login domain (default: LoginDomain of the settings, else VLQ)
      --ask-password       ask for the password even when one is stored
      --settings-folder DIR  data folder of the program, as its /Settings= (default:
                           $XDG_DATA_HOME/velquote, usually ~/.local/share/velquote)
      --settings FILE      settings file (default: velqapp.ini in the data folder)
  -v, --verbose            show the connection monitor on stderr (passwords masked)
)";
}

} // namespace velq::cli
