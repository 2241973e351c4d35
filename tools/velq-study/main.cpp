// velq-study: runs a registered study from the real plug-ins through the study host on a
// price history in CSV and prints its lines as CSV; or lists the registered types.
#include "base/numbers.h"
#include "charts/studies/fixed_text.h"
#include "charts/studies/study_host.h"
#include "ohlcv_csv.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace velq;

// The text --help prints; it is also appended to errors about missing option values, unknown
// options and a missing study code.
constexpr const char* kUsage =
    "Usage: velq-study [options] CODE [Param=Value ...]\n"
    "       velq-study [options] --list\n"
    "Computes study CODE (for example MMO, MAC, BOL) over a price history and prints its\n"
    "lines as CSV: one row per x value, one column per line.\n"
    "Options:\n"
    "  --csv FILE      price history (default: standard input); columns by header\n"
    "                  (date, open, high, low, close, volume, average) or date,close\n"
    "  --field N       data field the study reads: 1 average, 2 open, 3 high, 4 low,\n"
    "                  5 close, 6 typical, 7 median, 8 weighted close, 9 volume\n"
    "  --live          feed the bars one at a time as live updates (incremental path)\n"
    "  --compact       x as point numbers instead of dates\n"
    "  --plugins DIR   folder holding GrafDLL/ (default: the folder of this program)\n"
    "  --level N       the account's chart level (default 999)\n"
    "  --list          list the study types and their parameters\n"
    "  --verbose       also print every message of the plug-in loader\n"
    "  --help          this text\n";

// Returns the folder of the running executable, read through /proc. When readlink fails, it falls
// back to the folder part of argv[0], which is empty for a bare name such as velq-study.
std::string ProgramFolder(const char* argv0) {
    char buffer[4096];
    // readlink does not end the text with a zero, so one byte of the buffer is kept free for it.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        buffer[n] = 0;
        return std::filesystem::path(buffer).parent_path().string();
    }
    return std::filesystem::path(argv0).parent_path().string();
}

// The words --list prints for a parameter's type; any type not named here shows as "reserved".
const char* ParamTypeName(int type) {
    switch (type) {
    case VELQ_PARAM_INTEGER:
        return "integer";
    case VELQ_PARAM_REAL:
        return "real";
    case VELQ_PARAM_TEXT:
        return "text";
    case VELQ_PARAM_SOURCE:
        return "input";
    case VELQ_PARAM_CHOICE:
        return "choice";
    case VELQ_PARAM_DATE:
        return "date";
    case VELQ_PARAM_FLAG:
        return "flag";
    case VELQ_PARAM_VALUE_LINK:
        return "link";
    case VELQ_PARAM_PLACEMENT:
        return "placement";
    default:
        return "reserved";
    }
}

// A type counts as computed when it has a whole-study procedure or a procedure for any one of its
// lines. main refuses a type that has neither, unless it is a security type.
bool Computes(const TTypeStudio& type) {
    if (type.StudyProcs.CalcMany || type.StudyProcs.Calc)
        return true;
    for (const TCalcProcEvent& set : type.LineProcs)
        if (set.CalcMany || set.Calc)
            return true;
    return false;
}

void List(const TTypeManager& types) {
    for (std::size_t i = 0; i < types.Count(); ++i) {
        const TTypeStudio& t = *types.TypeAt(i);
        // Drawing tools are placed with the mouse on a chart, not computed over a history.
        if (t.IsInteractive())
            continue;
        const TRegStudio& r = t.Record;
        std::cout << t.Code() << "\t" << BoundedText(r.Name);
        if (r.IsSecurity)
            std::cout << "  [security]";
        else if (!Computes(t))
            std::cout << "  [not computed by this build]";
        std::cout << "\n  lines:";
        for (const TRegLine& l : r.Lines)
            if (l.LineName[0])
                std::cout << " " << BoundedText(l.LineName);
        std::cout << "\n";
        // Input parameters are skipped because main links them itself. A choice's value is printed
        // together with its Extra text and the note "0-based".
        for (const TRegParam& p : r.Params) {
            if (p.ParamName[0] == 0 || p.ParamType == VELQ_PARAM_SOURCE)
                continue;
            std::cout << "  " << BoundedText(p.ParamName) << "=" << BoundedText(p.Value) << "  ("
                      << ParamTypeName(p.ParamType) << ", " << BoundedText(p.Caption);
            if (p.ParamType == VELQ_PARAM_CHOICE)
                std::cout << ": " << BoundedText(p.Extra) << ", 0-based";
            if (p.MinValue[0])
                std::cout << ", min " << BoundedText(p.MinValue);
            if (p.MaxValue[0])
                std::cout << ", max " << BoundedText(p.MaxValue);
            std::cout << ")\n";
        }
    }
}

// One printed column: a line series (a candle series prints as four columns).
struct Column {
    std::string title;
    // Points into a study line of the host; Print only reads it.
    const HostSeries* series;
    int part; // 0 y (close), 1 open, 2 high, 3 low
};

// Builds one row per distinct x across all columns, in ascending x order through the map, with an
// empty cell wherever a series has no point. Dates are printed only when dates are on and every x
// of every series is some bar's time. A single point off the bars turns the whole first column
// into plain numbers headed x.
void Print(const std::vector<Column>& columns, const std::vector<Bar>& bars, bool time_is_date) {
    // Rows keyed by x; a horizontal-bar series sums the units it holds at one x.
    std::map<double, std::vector<std::optional<double>>> rows;
    bool x_are_bars = true;
    std::map<double, std::size_t> bar_x;
    for (std::size_t i = 0; i < bars.size(); ++i)
        bar_x[time_is_date ? bars[i].time : static_cast<double>(i)] = i;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const HostSeries& s = *columns[c].series;
        for (std::size_t i = 0; i < s.Count(); ++i) {
            const double x = s.x[i];
            const double y = columns[c].part == 1   ? s.open[i]
                             : columns[c].part == 2 ? s.high[i]
                             : columns[c].part == 3 ? s.low[i]
                                                    : s.y[i];
            auto& row = rows[x];
            // resize keeps the cells already set, so a row first created by an earlier column
            // keeps its values.
            row.resize(columns.size());
            // Horizontal-bar series may put several units at one x; later ones add to the cell, so
            // y 3 and then 5 at the same x prints 8. Other kinds keep the last value.
            if (s.Kind() == VELQ_LINE_HORIZ_BAR && row[c])
                row[c] = *row[c] + y;
            else
                row[c] = y;
            if (bar_x.count(x) == 0)
                x_are_bars = false;
        }
    }
    const bool as_dates = x_are_bars && time_is_date;
    std::cout << (as_dates ? "date" : "x");
    for (const Column& c : columns)
        std::cout << "," << c.title;
    std::cout << "\n";
    for (const auto& [x, row] : rows) {
        std::cout << (as_dates ? FormatBarDate(x) : FormatDouble(x));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::cout << ",";
            // A cell no series filled prints nothing between its commas.
            if (c < row.size() && row[c])
                std::cout << FormatDouble(*row[c]);
        }
        std::cout << "\n";
    }
}

// Exit code 2 is the default for command-line, input and setup errors; code 3 is passed for a type
// that exists but cannot be computed.
int Fail(const std::string& text, int code = 2) {
    std::cerr << "velq-study: " << text << "\n";
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::string csv_path, plugins, code;
    // -1 means no --field was given, so each input keeps the source field its plug-in registered.
    int field = -1;
    int level = 999;
    bool list = false, live = false, compact = false, verbose = false;
    std::vector<std::pair<std::string, std::string>> params;
    // Options may appear anywhere; the first bare word is the study code, and every later bare
    // word must be a Param=Value pair.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            (void)what;
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--live") {
            live = true;
        } else if (arg == "--compact") {
            compact = true;
        } else if (arg == "--csv" || arg == "--plugins" || arg == "--field" || arg == "--level") {
            const auto value = next(arg.c_str());
            if (!value)
                return Fail(arg + " needs a value\n" + kUsage);
            if (arg == "--csv")
                csv_path = *value;
            else if (arg == "--plugins")
                plugins = *value;
            else {
                const auto n = ParseInt(*value);
                // Both numeric options share one check with their own upper bounds: 9 for --field
                // and 1000000 for --level, with 0 as the lower bound for both.
                if (!n || *n < 0 || *n > (arg == "--field" ? 9 : 1000000))
                    return Fail("bad value for " + arg + ": " + *value);
                (arg == "--field" ? field : level) = static_cast<int>(*n);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return Fail("unknown option " + arg + "\n" + kUsage);
        } else if (code.empty()) {
            code = arg;
        } else {
            const auto eq = arg.find('=');
            // An empty name is refused but an empty value is kept, so "N=" sets N to an empty
            // text.
            if (eq == std::string::npos || eq == 0)
                return Fail("expected Param=Value, got \"" + arg + "\"");
            params.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        }
    }
    if (plugins.empty())
        plugins = ProgramFolder(argv[0]);

    TTypeManager types(plugins, level);
    // Loader messages are shown on request, and also whenever no type loaded, so an empty or wrong
    // plug-in folder is explained on stderr.
    if (verbose || types.Count() == 0)
        for (const std::string& m : types.Messages())
            std::cerr << "velq-study: " << m << "\n";
    if (list) {
        List(types);
        // --list exits 1 when no study type was loaded.
        return types.Count() > 0 ? 0 : 1;
    }
    if (code.empty())
        return Fail(std::string("no study code given\n") + kUsage);
    const TTypeStudio* type = types.FindType(code);
    if (type == nullptr) {
        return Fail("unknown study type \"" + code + "\" (see --list)");
    }
    if (type->IsInteractive())
        return Fail("\"" + code + "\" is a drawing tool: it is placed on a chart, not computed", 3);
    if (!type->Record.IsSecurity && !Computes(*type))
        return Fail("study type " + code + " is registered but not computed by this build", 3);

    // The whole history is read into memory before parsing. Binary mode leaves CR bytes in place,
    // and the reader drops them itself.
    std::string text;
    if (csv_path.empty()) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(csv_path, std::ios::binary);
        if (!in)
            return Fail("cannot read " + csv_path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    OhlcvCsv csv = ReadOhlcvCsv(text);
    if (!csv.error.empty())
        return Fail((csv_path.empty() ? std::string("stdin") : csv_path) + ": " + csv.error);

    StudyHostOptions options;
    options.time_is_date = !compact;
    StudyHost host(types, options);
    // Every run hosts a SEC and a VOL study, which hold the bars that other studies read. Asking
    // for SEC or VOL itself reuses these instead of adding a second copy.
    HostedStudy* price = host.AddStudy("SEC");
    HostedStudy* volume = host.AddStudy("VOL");
    if (price == nullptr || volume == nullptr)
        return Fail("the price and volume studies (SEC, VOL) are not registered");
    HostedStudy* study =
        type->Record.IsSecurity ? (code == "VOL" ? volume : price) : host.AddStudy(code);
    if (study == nullptr)
        return Fail("cannot create study " + code);

    // Parameters are set before the inputs are linked and before any data arrives.
    for (const auto& [name, value] : params)
        if (!host.SetParam(*study, name, value))
            return Fail("study " + code + " has no settable parameter \"" + name +
                        "\" (see --list)");

    if (!study->IsSecurity()) {
        // Each input is linked to a series of the hosted price or volume study. SourceKind 2 picks
        // the volume series, 1 the candle series, anything else the line series. Example: with
        // price named P and kind 1, the input is linked to "P_Candle_1".
        for (const TRegParam& p : study->params) {
            if (p.ParamName[0] == 0 || p.ParamType != VELQ_PARAM_SOURCE)
                continue;
            const bool wants_volume = p.SourceKind == 2;
            const std::string series = wants_volume        ? volume->name + "_Volume_1"
                                       : p.SourceKind == 1 ? price->name + "_Candle_1"
                                                           : price->name + "_Line_1";
            // --field overrides the field of every input alike; without it, each input uses its
            // registered SourceCode.
            const int source = field >= 0 ? field : p.SourceCode;
            if (!host.LinkInput(*study, BoundedText(p.ParamName), series, source))
                return Fail("cannot link the input of " + code);
        }
    }

    SecurityData data;
    data.code = "CSV";
    // Without --live, all bars are loaded and each security is recalculated once in full. With
    // --live, the full recalculation runs on empty data, then each bar is appended to both
    // securities and followed by a live recalculation, volume before price.
    if (!live)
        for (const Bar& bar : csv.bars)
            data.Append(bar);
    host.SetData(*price, data);
    host.SetData(*volume, data);
    host.RecalcSecurity(*volume, kRecalcFull);
    host.RecalcSecurity(*price, kRecalcFull);
    if (live) {
        for (const Bar& bar : csv.bars) {
            host.Data(*price)->Append(bar);
            host.Data(*volume)->Append(bar);
            host.RecalcSecurity(*volume, kRecalcLive);
            host.RecalcSecurity(*price, kRecalcLive);
        }
    }

    // Host messages always go to stderr, so stdout carries only the CSV.
    for (const std::string& m : host.Messages())
        std::cerr << "velq-study: " << m << "\n";

    std::vector<Column> columns;
    for (const StudyLine& line : study->lines) {
        // Point-and-figure lines get no column. A candle line prints as four columns in O, H, L, C
        // order, with the close taken from y.
        if (line.series->Kind() == VELQ_LINE_POINT_FIGURE)
            continue;
        if (line.series->Kind() == VELQ_LINE_CANDLE) {
            columns.push_back({line.line_name + ".O", line.series, 1});
            columns.push_back({line.line_name + ".H", line.series, 2});
            columns.push_back({line.line_name + ".L", line.series, 3});
            columns.push_back({line.line_name + ".C", line.series, 0});
        } else {
            columns.push_back({line.line_name, line.series, 0});
        }
    }
    Print(columns, csv.bars, options.time_is_date);
    // Exit 1 only when every line is empty and the host left at least one message; an empty result
    // without messages exits 0.
    bool empty = true;
    for (const StudyLine& line : study->lines)
        empty = empty && line.series->Empty();
    // A study that refused its parameters says why through its messages.
    return empty && !host.Messages().empty() ? 1 : 0;
}
