#pragma once
// velq-search's session: the shared tool session that, once the start-up is done, asks the
// service for the market tree, a node's list or a criterion's list through the program's own
// search tree and table requests, and prints the rows when the last answer is in.
#include "cli_session.h"
#include "search/search_tree.h"
#include "search_options.h"
#include "search_output.h"
#include "tables/session_table_port.h"
#include "tables/subset_cache.h"
#include "tables/table_requests.h"

#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velq::search_tool {

struct SearchSetup {
    cli::SessionSetup session;
    SearchOptions options;
};

// Exit codes beyond the shared ones (0 done, 1 setup, 2 login or reference data).
constexpr int kExitNoAnswer = 3;
constexpr int kExitUnknownNode = 4;

class SearchClient : public cli::CliSession {
    Q_OBJECT
public:
    explicit SearchClient(SearchSetup setup, QObject* parent = nullptr);

private:
    void StartupDone() override;
    bool ServerLine(ServerLineKind kind, std::string_view line) override;
    int Finishing(int exit_code) override;

    void ListMarkets();
    void AskNextMarket();
    void ListNode();
    void ListGroup(SearchNode& market, const std::string& wanted);
    void Find();

    // Opens `node` as the search window does; `then` runs once its answer has ended (at
    // once when the tree already holds it).
    void Ask(SearchNode& node, std::function<void()> then);
    void ArmDeadline(const std::string& request);
    void Done(std::vector<SearchRecord> records);
    // `throttled`: one of many parts of an answer, shown at most once a second.
    void Progress(const std::string& text, bool throttled);

    SearchSetup setup_;
    SearchTree tree_;
    bool started_ = false;
    // The request waiting for its answer: its line, and what follows it.
    std::string pending_line_;
    std::function<void()> then_;
    QTimer deadline_;
    std::string deadline_request_;
    std::deque<SearchNode*> markets_left_;
    std::size_t markets_asked_ = 0;
    std::vector<SearchRecord> records_;
    std::unique_ptr<SessionTablePort> port_;
    SubsetCache cache_;
    std::unique_ptr<AutoInsertRequest> find_;
    QElapsedTimer progress_clock_;
    bool progress_shown_ = false;
    std::string output_;
};

} // namespace velq::search_tool
