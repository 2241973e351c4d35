// velq-search: the service's market tree, a node's list or a criterion's list on the command
// line, through the same session and search core as the program (see SearchUsage).
#include "search_client.h"
#include "search_options.h"
#include "run_client.h"
#include "session_setup.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

using namespace velq;
using namespace velq::search_tool;

constexpr const char* kTool = "velq-search";
constexpr const char* kVersion = "velq-search 0.1.0";
// Interrupted before the list was complete: nothing is printed.
constexpr int kExitInterrupted = 130;

void Fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kTool, text.c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    SearchOptions options;
    std::string error;
    if (!ParseSearchOptions(args, options, error)) {
        Fail(error);
        std::fprintf(stderr, "Try 'velq-search --help'.\n");
        return 1;
    }
    if (options.help) {
        std::fputs(SearchUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", kVersion);
        return 0;
    }

    cli::ToolEnvironment env;
    const std::string prog_dir = QCoreApplication::applicationDirPath().toStdString() + "/";
    if (!cli::PrepareSession(options, kTool, kVersion, prog_dir, env, error, Fail)) {
        Fail(error);
        return 1;
    }
    SearchSetup setup{env.setup, options};

    return cli::RunClient<SearchClient>(options, env, std::move(setup), kExitInterrupted, Fail);
}
