#pragma once
// The options every command-line tool of the program shares: where to log in, as whom, and
// which settings to read. Plain C++, so each tool's command line is tested without a session.
#include <optional>
#include <string>
#include <vector>

namespace velq::cli {

struct SessionOptions {
    std::vector<std::string> servers;           // access servers "host:port", tried in turn
    std::string user;                           // empty: the stored credentials, else a prompt
    std::string domain;                         // empty: the settings' LoginDomain
    std::optional<std::string> settings_folder; // as the program's /Settings=
    std::optional<std::string> settings_file;
    bool verbose = false;      // the connection monitor on stderr (secrets masked)
    bool ask_password = false; // prompt even when credentials are stored
    bool json = false;         // JSON lines instead of CSV
    bool help = false;
    bool version = false;
};

// One command-line word split into its option name and an inline value ("--name=value").
struct OptionWord {
    std::string name;
    std::string inline_value;
    bool has_inline = false;
};
OptionWord SplitOptionWord(const std::string& arg);

// The value of the option at args[i]: the inline one, else the next word (i moves on).
bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, const OptionWord& word,
                     std::string& value, std::string& error);

// A flag takes no inline value.
bool TakeFlag(const OptionWord& word, bool& target, std::string& error);

enum class OptionTaken { No, Yes, Error };

// Takes args[i] when it is one of the shared options (-s/--server, -u/--user, -d/--domain,
// --ask-password, --settings-folder, --settings, -v/--verbose, --json, -h/--help, --version).
OptionTaken TakeSessionOption(const std::vector<std::string>& args, std::size_t& i,
                              const OptionWord& word, SessionOptions& out, std::string& error);

// The usage lines of the shared options, in the column layout of the tools' help texts.
const char* SessionOptionsUsage();

} // namespace velq::cli
