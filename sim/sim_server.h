#pragma once
// velqsim: the access server, the data server and the control port on 127.0.0.1, the
// simulated market that feeds subscribed clients, the lookup store and the histories.
#include "accounts.h"
#include "client_session.h"
#include "history.h"
#include "mail_outbox.h"
#include "market.h"
#include "options.h"
#include "portfolio_store.h"
#include "price_path.h"
#include "sql_store.h"
#include "user_objects.h"
#include "web_server.h"
#include "universe.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;

namespace velq::sim {

class SimServer : public QObject {
public:
    SimServer(SimOptions options, AccountBook accounts, QObject* parent = nullptr);
    ~SimServer() override;

    // Opens the store and starts listening; false + error when a port cannot be bound or
    // the store cannot be made.
    bool Start(std::string* error);
    std::string ReadyLine() const;

    int access_port() const;
    int data_port() const;
    int control_port() const;
    const SessionCounters& counters() const { return counters_; }
    FaultSettings& faults() { return faults_; }
    void SetRate(double records_per_second);
    void SetLineMode(LineMode mode);
    const Universe& universe() const { return universe_; }
    std::size_t session_count() const { return sessions_.size(); }

private:
    void Accept(QTcpServer* server, ClientSession::Role role);
    void OnClosed(ClientSession& session);
    void HandleAccessLine(ClientSession& session, const std::string& line);
    void HandleDataLine(ClientSession& session, const std::string& line);
    void HandleControlLine(ClientSession& session, const std::string& line);
    void DataLogin(ClientSession& session, const std::string& line);

    void MarketTick();
    void Housekeeping();
    void HistoryTick();

    // Data commands (data_commands.cpp).
    void ApplySubscription(ClientSession& session, const SubscriptionChange& change);
    void Snapshot(ClientSession& session, std::size_t inst, bool book);
    void SetPush(ClientSession& session, std::size_t inst, std::uint8_t flag);
    void AnswerSql(ClientSession& session, std::string_view tag, std::string_view args);
    void AnswerHistory(ClientSession& session, bool ticks, std::string_view args);
    void CloseHistory(ClientSession& session, std::string_view args);
    void AnswerFile(ClientSession& session, std::string_view tag, std::string_view args);
    // Stored user objects (object_commands.cpp).
    void AnswerObject(ClientSession& session, const std::string& tag, const std::string& name,
                      std::string_view url);
    void TakeUpload(ClientSession& session, std::string_view tag, std::string_view line);
    void ObjectControl(ClientSession& session, std::string_view verb, std::string_view args);
    static std::string OwnerOf(const ClientSession& session);
    void SendBaskets(ClientSession& session);
    void AnswerSubset(ClientSession& session, std::string_view tag, std::string_view basket);
    void AnswerFind(ClientSession& session, std::string_view tag, std::string_view args);
    void AnswerInstrumentList(ClientSession& session, std::string_view node);
    void AnswerSort(ClientSession& session, CommandKind kind, std::string_view args);
    void AnswerDynaList(ClientSession& session, std::string_view name);
    void AnswerNdg(ClientSession& session);
    void SendList(ClientSession& session, const std::string& head,
                  const std::vector<std::string>& items, char separator = '|');
    std::string EntryOf(std::size_t inst) const;
    static std::string FormatRate(double rate);
    std::vector<std::size_t> SortedBy(std::vector<std::size_t> insts, int column) const;

    // Alert mails and headlines (alert_commands.cpp).
    void AnswerSendSmtp(ClientSession& session, std::string_view args);
    void HeadlineTick();
    void SendHeadline(std::size_t inst, const std::string& title);
    std::string ControlTrade(std::string_view arg);
    std::string ControlHeadline(std::string_view arg);
    std::string ControlMails() const;

    // Portfolios (portfolio_commands.cpp).
    void AnswerPortfolio(ClientSession& session, CommandKind kind, std::string_view args);
    void SeedDemoPortfolio(const std::string& domain);
    std::string ControlPortfolio(std::string_view domain);

    SimOptions options_;
    AccountBook accounts_;
    FaultSettings faults_;
    Universe universe_;
    PricePath path_;
    std::unique_ptr<Market> market_;
    std::unique_ptr<WebServer> web_; // the web role, when asked for
    static constexpr std::size_t kSeenLines = 20000;
    // Client lines for the control commands "seen", "seen-cr" and "seen-crlf", each after one
    // byte: 'r' when it ended with a lone CR, else 'n'.
    std::deque<std::string> seen_lines_;
    std::unique_ptr<SqlStore> store_;
    std::unique_ptr<UserObjects> objects_;
    std::unique_ptr<PortfolioStore> portfolio_;
    std::vector<std::string> catalogue_; // column identifiers by catalogue index
    HistoryLimits history_limits_;

    QTcpServer* access_server_ = nullptr;
    QTcpServer* data_server_ = nullptr;
    QTcpServer* control_server_ = nullptr;
    std::vector<ClientSession*> sessions_;
    int next_session_id_ = 1;
    SessionCounters counters_;

    struct PendingToken {
        const Account* account = nullptr;
        qint64 expires_ms = 0;
    };
    std::map<std::string, PendingToken> tokens_;

    std::vector<int> hot_count_;            // per instrument: sessions pushing it
    std::vector<int> book_count_;           // per instrument: sessions pushing it with the book
    std::vector<std::size_t> hot_list_;     // instruments with hot_count_ > 0
    std::vector<std::size_t> hot_position_; // index in hot_list_
    double rate_ = 0;
    double due_records_ = 0;
    QElapsedTimer clock_;
    qint64 last_tick_ms_ = 0;
    QTimer market_timer_;
    QTimer housekeeping_timer_;
    QTimer history_timer_;
    QTimer headline_timer_;
    std::int64_t headline_id_ = 0;
    std::deque<SentMail> outbox_; // the newest mails, never sent anywhere
};

} // namespace velq::sim
