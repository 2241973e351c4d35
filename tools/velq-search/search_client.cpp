#include "search_client.h"

#include "base/ascii.h"
#include "base/cp1252.h"

#include <cstdio>

namespace velq::search_tool {

namespace {

// The marker of the main window's automatic insertion: the service sees the same request.
constexpr const char* kFindMarker = "OPN1";
constexpr const char* kFindTable = "velq-search";
// Progress of a long answer is shown at most this often.
constexpr qint64 kProgressEveryMs = 1000;
// Logging in and the start-up, with the session's own retries: a service that lets the tool
// in but never completes the start-up must not keep a script waiting for ever.
constexpr int kStartupLimitSeconds = 120;

} // namespace

SearchClient::SearchClient(SearchSetup setup, QObject* parent)
    : cli::CliSession(setup.session, false, parent), setup_(std::move(setup)),
      tree_({}, [this](const std::string& note) { Log().LogEvent("WARNING", note); }) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (find_)
            find_->Cancel();
        if (deadline_request_.empty())
            Say("the service did not complete the log-in and start-up within " +
                std::to_string(kStartupLimitSeconds) + " s");
        else
            Say("no answer from the service to \"" + Cp1252ToUtf8(deadline_request_) +
                "\" within " + std::to_string(setup_.options.timeout_seconds) + " s");
        Stop(kExitNoAnswer);
    });
    deadline_.start(kStartupLimitSeconds * 1000);
    progress_clock_.start();
}

void SearchClient::StartupDone() {
    if (started_) {
        // Back after a lost connection: the question still open is asked again.
        if (!pending_line_.empty()) {
            Session().SendLine(pending_line_, false);
            ArmDeadline(pending_line_);
        } else if (find_ && !find_->Finished()) {
            Find();
        }
        return;
    }
    started_ = true;
    deadline_.stop();
    if (setup_.options.mode == SearchMode::Find) {
        Find();
        return;
    }
    tree_.CaricaMercati(Main().ExchangeList());
    if (tree_.Roots().empty()) {
        Say("the service sent no market list");
        Stop(2);
        return;
    }
    if (setup_.options.mode == SearchMode::Markets)
        ListMarkets();
    else
        ListNode();
}

void SearchClient::ListMarkets() {
    if (!setup_.options.groups) {
        Done(MarketRecords(tree_));
        return;
    }
    for (const auto& market : tree_.Roots())
        markets_left_.push_back(market.get());
    AskNextMarket();
}

void SearchClient::AskNextMarket() {
    if (markets_left_.empty()) {
        Done(std::move(records_));
        return;
    }
    SearchNode& market = *markets_left_.front();
    markets_left_.pop_front();
    ++markets_asked_;
    Progress("groups of " + Cp1252ToUtf8(market.caption) + " (" + std::to_string(markets_asked_) +
                 "/" + std::to_string(tree_.Roots().size()) + ")",
             false);
    Ask(market, [this, &market] {
        records_.push_back({"market", market.info.code, market.info.code, market.caption});
        for (SearchRecord& r : NodeRecords(market))
            if (r.kind == "group")
                records_.push_back(std::move(r));
        AskNextMarket();
    });
}

void SearchClient::ListNode() {
    const std::string node = Utf8ToCp1252(setup_.options.node);
    const std::size_t bar = node.find('|');
    const std::string market_code(Trim(std::string_view(node).substr(0, bar)));
    SearchNode* market = tree_.TrovaNodo(market_code);
    if (market == nullptr) {
        std::string known;
        for (const auto& m : tree_.Roots())
            known += (known.empty() ? "" : ", ") + Cp1252ToUtf8(m->info.code);
        Say("the service has no market \"" + Cp1252ToUtf8(market_code) + "\" (markets: " + known +
            ")");
        Stop(kExitUnknownNode);
        return;
    }
    Ask(*market, [this, market, node, bar] {
        if (bar == std::string::npos)
            Done(NodeRecords(*market));
        else
            ListGroup(*market, node);
    });
}

// A group given as market|group|name is taken as it stands; market|group finds the group by
// its code alone (without case, as codes are typed).
void SearchClient::ListGroup(SearchNode& market, const std::string& wanted) {
    SearchNode* group = tree_.TrovaNodo(wanted);
    if (group == nullptr || group->parent != &market) {
        group = nullptr;
        const std::string_view code = Trim(std::string_view(wanted).substr(wanted.find('|') + 1));
        for (const auto& child : market.children) {
            const std::string_view rest =
                std::string_view(child->info.code).substr(market.info.code.size() + 1);
            if (EqualsNoCase(rest.substr(0, rest.find('|')), code)) {
                group = child.get();
                break;
            }
        }
    }
    if (group == nullptr) {
        std::string known;
        for (const SearchRecord& r : NodeRecords(market))
            if (r.kind == "group")
                known += (known.empty() ? "" : ", ") + Cp1252ToUtf8(r.code);
        Say("market " + Cp1252ToUtf8(market.info.code) + " has no group \"" +
            Cp1252ToUtf8(wanted.substr(wanted.find('|') + 1)) +
            "\" (groups: " + (known.empty() ? std::string("none") : known) + ")");
        Stop(kExitUnknownNode);
        return;
    }
    Ask(*group, [this, group] { Done(NodeRecords(*group)); });
}

void SearchClient::Find() {
    if (!port_)
        port_ = std::make_unique<SessionTablePort>(
            Dispatcher(),
            [this](std::string_view line, bool crlf) { Session().SendLine(line, crlf); });
    const SearchOptions& o = setup_.options;
    if (find_)
        find_->Cancel();
    ArmDeadline(FindRequestText(o.criterion, o.sort_column));
    find_ = AutoInsertRequest::Start(
        *port_, cache_, kFindTable, "=" + o.criterion + "|", o.sort_column, kFindMarker,
        [this](const std::string& status) {
            // Each part of the answer shows the service is still at work.
            ArmDeadline(deadline_request_);
            Progress(Cp1252ToUtf8(status), true);
        },
        [this](const ListAnswer& answer) {
            if (!answer.ok) {
                Say(answer.error);
                Stop(kExitNoAnswer);
                return;
            }
            Done(FindRecords(setup_.options.criterion, answer.entries));
        });
    if (!find_) {
        Say("the criterion cannot be sent");
        Stop(1);
    }
}

void SearchClient::Ask(SearchNode& node, std::function<void()> then) {
    const SearchOpenDecision decision = tree_.Open(node);
    if (decision.action != SearchOpen::Request) {
        then();
        return;
    }
    pending_line_ = decision.request_line;
    then_ = std::move(then);
    // As the search window sends it: ended by a lone CR.
    Session().SendLine(pending_line_, false);
    ArmDeadline(pending_line_);
}

void SearchClient::ArmDeadline(const std::string& request) {
    deadline_request_ = request;
    deadline_.start(setup_.options.timeout_seconds * 1000);
}

bool SearchClient::ServerLine(ServerLineKind kind, std::string_view line) {
    if (kind != ServerLineKind::InstrumentList)
        return false;
    SearchLineEffect effect;
    tree_.HandleLine(line, &effect);
    if (pending_line_.empty())
        return true;
    ArmDeadline(pending_line_);
    // One question at a time: the end of an answer is the end of ours.
    if (effect.list_ended && !tree_.Waiting()) {
        deadline_.stop();
        pending_line_.clear();
        auto then = std::move(then_);
        then_ = nullptr;
        then();
    }
    return true;
}

void SearchClient::Done(std::vector<SearchRecord> records) {
    deadline_.stop();
    const RecordWriter writer(setup_.options.json);
    output_ = writer.Header();
    std::size_t instruments = 0;
    for (const SearchRecord& r : records) {
        output_ += writer.Line(r);
        instruments += r.kind == "instrument" ? 1 : 0;
    }
    Say("listed " + std::to_string(records.size()) + (records.size() == 1 ? " row" : " rows") +
        (instruments > 0 ? " (" + std::to_string(instruments) + " instruments)" : std::string()));
    Stop(0);
}

// The rows go out only when the whole list is in: a list cut short by a time-out is never
// mistaken for a complete one.
int SearchClient::Finishing(int exit_code) {
    if (exit_code == 0) {
        std::fwrite(output_.data(), 1, output_.size(), stdout);
        if (std::fflush(stdout) != 0) {
            Say("the list could not be written to the standard output");
            return 1;
        }
    }
    return exit_code;
}

void SearchClient::Progress(const std::string& text, bool throttled) {
    if (throttled && progress_shown_ && progress_clock_.elapsed() < kProgressEveryMs)
        return;
    progress_shown_ = true;
    progress_clock_.restart();
    Say(text);
}

} // namespace velq::search_tool
