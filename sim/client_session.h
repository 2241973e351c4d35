#pragma once
// One client connection of the access or data server: reads and frames its lines, and
// writes answers and quote lines through the fault knobs (silence, split writes, bad
// checksums, late answers, resets). Quote records are gathered into lines of several
// records and sent plain or compressed according to the line mode.
#include "faults.h"
#include "line_framer.h"
#include "options.h"
#include "user_objects.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <string>
#include <vector>

class QTcpSocket;

namespace velq::sim {

struct Account;

struct SessionCounters {
    std::uint64_t records = 0;
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
};

class ClientSession : public QObject {
public:
    enum class Role { Access, Data, Control };

    ClientSession(QTcpSocket* socket, Role role, int id, const FaultSettings& faults,
                  SessionCounters& counters, QObject* parent);
    ~ClientSession() override;

    using LineHandler = std::function<void(ClientSession&, const std::string&)>;
    void SetLineHandler(LineHandler handler) { on_line_ = std::move(handler); }
    void SetClosedHandler(std::function<void(ClientSession&)> handler) {
        on_closed_ = std::move(handler);
    }

    Role role() const { return role_; }
    int id() const { return id_; }
    bool open() const;

    // Output. Nothing reaches the socket before Commit().
    void SendLine(std::string_view text);    // CR LF appended; pending records go first
    void SendBlock(std::string_view lines);  // complete lines, CR LF ended
    // `line` goes out after `ms`; the client's later lines wait behind it, so their answers
    // still come in order, as from a slow server.
    void AnswerLate(std::string line, int ms);
    void AddRecord(std::string_view record); // one quote record
    void FlushRecords();
    void Commit();
    bool Congested() const;

    void SetLineMode(LineMode mode) { line_mode_ = mode; }
    void Close(); // orderly close after pending output
    void Reset(); // connection reset (RST), pending output lost

    // Called once a second by the server.
    void Housekeeping(std::int64_t keepalive_ms, std::int64_t idle_timeout_ms);
    std::int64_t idle_write_ms() const { return last_write_.elapsed(); }

    // State of the data role.
    bool logged_in = false;
    // The line being handled ended with a lone CR (tagged requests do).
    bool LineEndedByLoneCr() const { return lone_cr_; }
    const Account* account = nullptr;
    std::vector<std::uint8_t> push; // per instrument: 0 none, 1 plain, 2 with book
    std::vector<std::uint8_t> pull; // per instrument: 1 when in the pull set
    bool control_authorised = false;
    bool headlines = false; // asked for headlines ("HN channels")

    struct HistoryJob {
        std::int64_t handle = 0;
        std::vector<std::string> blocks;
        std::size_t next = 0;
    };
    std::deque<HistoryJob> history_jobs;

    // Uploads under way, by tag (a bounded few).
    std::map<std::string, PutFileAssembler> uploads;

    std::string sort_table;
    int sort_column = 0;
    std::vector<std::string> sort_codes;

private:
    void OnReadyRead();
    void Dispatch(const std::string& line);
    void ProcessDelayed();
    void CountLines(std::string_view bytes);
    const char* LineEnd() const;
    void WriteTrickle();

    QTcpSocket* socket_;
    Role role_;
    int id_;
    const FaultSettings& faults_;
    SessionCounters& counters_;
    ClientLineFramer framer_;
    LineHandler on_line_;
    std::function<void(ClientSession&)> on_closed_;
    std::string out_;
    std::string records_;
    std::size_t record_count_ = 0;
    LineMode line_mode_ = LineMode::Mixed;
    std::uint64_t quote_lines_ = 0;
    std::uint64_t checksummed_lines_ = 0;
    std::uint64_t lines_sent_ = 0;
    std::string trickle_;
    QTimer trickle_timer_;
    struct Delayed {
        std::int64_t due_ms;
        std::string line;
        bool answer = false; // sent as it is, not read as a client line
        bool lone_cr = false;
    };
    bool lone_cr_ = false;
    std::deque<Delayed> delayed_;
    QTimer delay_timer_;
    QElapsedTimer clock_;
    QElapsedTimer last_read_;
    QElapsedTimer last_write_;
    bool closing_ = false;
    std::size_t reported_discards_ = 0;
    bool closed_notified_ = false;
};

} // namespace velq::sim
