/*
 * Turns the program's arguments into a CommandLine. Three options are recognised by a
 * case-insensitive prefix. Any other argument is taken as the settings-file path, so the last
 * plain argument wins.
 */
#include "shell/command_line.h"

#include "base/ascii.h"

namespace velq {

namespace {
// Replaces every "$(ProgPath)" in any case.
std::string ExpandProgPath(std::string value, const std::string& prog_dir) {
    static constexpr std::string_view kMacro = "$(ProgPath)";
    std::size_t pos = 0;
    while (pos + kMacro.size() <= value.size()) {
        if (EqualsNoCase(std::string_view(value).substr(pos, kMacro.size()), kMacro)) {
            value.replace(pos, kMacro.size(), prog_dir);
            // The position skips past the inserted folder, so a prog_dir that itself holds the
            // macro is not expanded again.
            pos += prog_dir.size();
        } else {
            ++pos;
        }
    }
    return value;
}
} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& prog_dir) {
    static constexpr std::string_view kScenario = "/LoadScenario=";
    static constexpr std::string_view kSettings = "/Settings=";
    static constexpr std::string_view kAccount = "/ForcedAccount=";
    CommandLine cl;
    for (const auto& arg : args) {
        const std::string_view a = arg;
        if (StartsWithNoCase(a, kScenario)) {
            cl.scenario_to_load = Dequote(a.substr(kScenario.size()));
        } else if (StartsWithNoCase(a, kSettings)) {
            // $(ProgPath) is expanded before the quotes are removed.
            cl.settings_folder = Dequote(ExpandProgPath(arg.substr(kSettings.size()), prog_dir));
        } else if (StartsWithNoCase(a, kAccount)) {
            const std::string value = Dequote(a.substr(kAccount.size()));
            cl.forced_account = true;
            // "bob@DOM:pw" gives user bob, domain DOM and password pw. Only the first ':' after
            // '@' splits, so the password may hold colons. Without '@', the whole value is the
            // user, and a domain or password from an earlier option is cleared.
            const std::size_t at = value.find('@');
            if (at == std::string::npos) {
                cl.forced_user = value;
                cl.forced_domain.clear();
                cl.forced_password.clear();
            } else {
                cl.forced_user = value.substr(0, at);
                const std::size_t colon = value.find(':', at + 1);
                cl.forced_domain = value.substr(
                    at + 1, colon == std::string::npos ? std::string::npos : colon - at - 1);
                cl.forced_password =
                    colon == std::string::npos ? std::string() : value.substr(colon + 1);
            }
        } else {
            cl.settings_file = Dequote(a);
        }
    }
    return cl;
}

} // namespace velq
