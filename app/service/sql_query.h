#pragma once
// RunQuery: an SQL lookup over the line connection as a request object. The query goes
// out Base64-encoded in one tagged line; the answer comes back as tagged lines carrying a
// Base64 XML data packet. Nothing waits: the caller continues in the callback, which is
// called exactly once (answer, error, deadline, or cancellation by destroying the request).
#include "service/data_packet.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velq {

class TDispatcher;

struct SqlResult {
    bool ok = false;
    std::string error; // "SQL-ERROR ..." text, "timeout", or a packet-reading failure
    DataTable table;
};

class SqlQuery : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<void(const std::string& line)>;
    using Done = std::function<void(SqlResult&)>;
    using Progress = std::function<void(int position, int maximum)>;

    static constexpr std::size_t kMaxAnswerBytes = 64u << 20; // accumulated Base64 text

    SqlQuery(TDispatcher& dispatcher, Sender sender, QObject* parent = nullptr);
    ~SqlQuery() override;

    // Sends the request; `done` runs once. `chunk_silence_ms`: how long the answer may
    // pause between its lines once it has started (8 s).
    void Start(const std::string& database, const std::string& query, int timeout_seconds,
               Done done, Progress progress = {}, int chunk_silence_ms = 8000);

    const std::string& RequestId() const { return id_; }
    bool Running() const { return subscription_ != 0; }

private:
    void OnLine(std::string_view line, bool& handled);
    void Finish(SqlResult result);

    TDispatcher& dispatcher_;
    Sender sender_;
    Done done_;
    Progress progress_;
    QTimer deadline_;
    std::string id_;
    std::string accumulated_;
    int subscription_ = 0;
    int maximum_ = 100;
    int chunk_silence_ms_ = 8000;
};

// Builds the request line: id + "SQL " + database + "|" + Base64(query) + "|0".
std::string BuildSqlRequestLine(std::string_view id, std::string_view database,
                                std::string_view query);

} // namespace velq
