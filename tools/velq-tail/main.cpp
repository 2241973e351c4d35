// velq-tail: live quotes of a few instruments on the command line, through the same session
// core as the program (see TailUsage for what it does and how it is called).
#include "run_client.h"
#include "tail_client.h"
#include "tail_options.h"
#include "tool_front.h"

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

namespace {

using namespace velq;
using namespace velq::tail;

constexpr const char* kTool = "velq-tail";
constexpr const char* kVersion = "velq-tail 0.1.0";

void Fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kTool, text.c_str());
}

// The system's separators as one byte each (the program shows texts the same way); a
// separator that is not one byte of its 8-bit text falls back to the plain one.
void SystemSeparators(char& decimal, char& thousands) {
    const QLocale locale = QLocale::system();
    const QString d = locale.decimalPoint();
    const QString g = locale.groupSeparator();
    decimal =
        d.size() == 1 && d.at(0).unicode() < 0x80 ? static_cast<char>(d.at(0).unicode()) : '.';
    thousands =
        g.size() == 1 && g.at(0).unicode() < 0x80 ? static_cast<char>(g.at(0).unicode()) : '\0';
    if (thousands == decimal)
        thousands = '\0';
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TailOptions options;
    cli::ToolEnvironment env;
    if (const auto done = cli::PrepareTool(argc, argv, {kTool, kVersion, TailUsage()},
                                           ParseTailOptions, options, env, Fail))
        return *done;

    TailSetup setup;
    setup.session = env.setup;
    setup.codes = SubscriptionCodes(options);
    setup.json = options.json;
    setup.count = options.count;
    setup.record_file = options.record_file;
    if (options.separators.empty()) {
        SystemSeparators(setup.decimal, setup.thousands);
    } else {
        setup.decimal = options.separators[0];
        setup.thousands = options.separators.size() > 1 ? options.separators[1] : '\0';
    }

    return cli::RunClient<TailClient>(options, env, std::move(setup), 0, Fail);
}
