#pragma once
// The chart windows of the program: loads the study types once, owns the chart-data
// link and the live-trade path from the session's quote feed, and keeps the open chart windows (one
// per instrument; opening an instrument that has a window brings it to the front).
#include "charts/history/chart_quote_feed.h"
#include "charts/studies/study_types.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace velq {

class ChartDataLink;
class QuoteSinkList;
class TDispatcher;
class TFormGrafico;

class ChartWindows final : public QObject {
    Q_OBJECT
public:
    struct Setup {
        TDispatcher* dispatcher = nullptr;
        QuoteSinkList* quotes = nullptr;
        // Hands a line to the session; false when not logged in.
        std::function<bool(std::string_view)> send;
        std::string prog_dir; // holds GrafDLL and GrafDLLInt
        std::string data_dir; // the user's folder ("grafici", "modelli")
        // The instrument selected in the main window's current table; false when none.
        std::function<bool(std::string& code, std::string& description)> current_instrument;
        // Problems met while loading the study libraries, shown once.
        std::function<void(const std::vector<std::string>&)> load_messages;
        // A copy of every request line for the reception monitor.
        std::function<void(const std::string&)> monitor;
        bool advanced = false;
        // Date format of intraday TradeStation exports (empty: the default one).
        std::string ts_date_time_format;
        // The user's separators for the values the charts write.
        char decimal = ',';
        char thousands = '.';
    };

    explicit ChartWindows(Setup setup, QObject* parent = nullptr);
    ~ChartWindows() override;

    // The chart window of an instrument, opened (or brought to front); null for a code that
    // cannot be charted.
    // `file`: one of the instrument's saved charts (its file name in "grafici"); empty: its
    // own chart.
    TFormGrafico* Open(const std::string& code, const std::string& description,
                       const std::string& file = {});

    // Closes every chart window; an instrument opened afterwards gets a new window.
    void CloseAll();

    // Codes the open charts watch (they join the active set).
    std::vector<std::string> WatchedCodes() const;
    std::vector<TFormGrafico*> Windows() const;
    ChartDataLink& Link() { return *link_; }
    // The user's folder, known after login.
    void SetDataFolder(std::string folder) { setup_.data_dir = std::move(folder); }
    // The user's folder asked afresh at every opening (it is known only after login).
    void SetDataFolderSource(std::function<std::string()> source) {
        data_folder_ = std::move(source);
    }
    // Where the account's chart level comes from (the session's "_GrLevel"): study types
    // that need more are not offered. Asked when the types are loaded, and again whenever
    // no chart is open (another account may have logged in).
    void SetChartLevelSource(std::function<int()> source) { chart_level_ = std::move(source); }

private:
    const TTypeManager& Types();
    void Forget();
    // A non-blocking yes/no box over `parent`; `answer` runs when the user has chosen.
    static void Ask(QWidget* parent, const std::string& question, std::function<void(bool)> answer);
    void Replace(TFormGrafico* window, const std::string& code, const std::string& description);

    Setup setup_;
    std::unique_ptr<TTypeManager> types_;
    std::function<int()> chart_level_;
    std::function<std::string()> data_folder_;
    int types_level_ = 999;
    std::unique_ptr<ChartDataLink> link_;
    // Closed by CloseAll and deleted later by Qt; deleted here if this goes first.
    std::vector<QPointer<TFormGrafico>> closing_;
    ChartQuoteFeed feed_;
    struct OpenWindow {
        QPointer<TFormGrafico> window;
        std::string code;
    };
    std::vector<OpenWindow> windows_;
};

} // namespace velq
