#pragma once
// The start of a tool's main(): its command line read, --help and --version answered, then
// what the session needs read as the program reads it.
#include "session_setup.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velq::cli {

struct ToolIdentity {
    const char* name;    // starts the tool's stderr lines
    const char* version; // the --version line
    std::string usage;   // the --help text
};

// Parse: bool(const std::vector<std::string>&, Options&, std::string& error).
// Returns the exit status when the tool ends here (help, version, a bad command line or an
// unusable settings folder); nothing when it goes on to log in.
template <class Options, class Parse>
std::optional<int> PrepareTool(int argc, char* argv[], const ToolIdentity& tool, Parse parse,
                               Options& options, ToolEnvironment& env,
                               const std::function<void(const std::string&)>& fail) {
    // The words as given: a code or criterion reaches the service byte for byte.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    std::string error;
    if (!parse(args, options, error)) {
        fail(error);
        std::fprintf(stderr, "Try '%s --help'.\n", tool.name);
        return 1;
    }
    if (options.help) {
        std::fputs(tool.usage.c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", tool.version);
        return 0;
    }
    const std::string prog_dir = QCoreApplication::applicationDirPath().toStdString() + "/";
    if (!PrepareSession(options, tool.name, tool.version, prog_dir, env, error, fail)) {
        fail(error);
        return 1;
    }
    return std::nullopt;
}

} // namespace velq::cli
