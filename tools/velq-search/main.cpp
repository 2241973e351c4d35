// velq-search: the service's market tree, a node's list or a criterion's list on the command
// line, through the same session and search core as the program (see SearchUsage).
#include "run_client.h"
#include "search_client.h"
#include "search_options.h"
#include "tool_front.h"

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
    SearchOptions options;
    cli::ToolEnvironment env;
    if (const auto done = cli::PrepareTool(argc, argv, {kTool, kVersion, SearchUsage()},
                                           ParseSearchOptions, options, env, Fail))
        return *done;
    SearchSetup setup{env.setup, options};

    return cli::RunClient<SearchClient>(options, env, std::move(setup), kExitInterrupted, Fail);
}
