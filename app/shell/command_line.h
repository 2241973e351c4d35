#pragma once
// The program's command line: /LoadScenario=, /Settings=, /ForcedAccount= (option names
// compared without regard to case), or a settings-file path.
#include <optional>
#include <string>
#include <vector>

namespace velq {

struct CommandLine {
    std::string scenario_to_load;
    std::optional<std::string> settings_folder; // /Settings=, $(ProgPath) expanded
    bool forced_account = false;
    std::string forced_user, forced_domain, forced_password;
    std::optional<std::string> settings_file; // the last plain argument
};

// `args` excludes the program name; `prog_dir` ends with a separator.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& prog_dir);

} // namespace velq
