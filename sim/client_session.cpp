/*
 * Drives one client socket. Raw bytes go through the framer into lines, and each line is either
 * handed at once to the line handler or queued in a time-ordered delay list. Everything a handler
 * sends collects in out_ until Commit writes it. Quote records gather in records_ and are folded
 * into one line, plain or compressed, when the line is full or when other output or a commit must
 * follow them, so order on the wire matches call order. Commit applies the fault settings:
 * silence, split writes through a trickle buffer, and reset or close after a line count. The
 * control role skips the delay queue and the faults applied in Commit.
 */
#include "client_session.h"

#include "compressed_line.h"
#include "log.h"

#include <QTcpSocket>
#include <sys/socket.h>

namespace velq::sim {

namespace {
// A quote line is flushed when it holds this many records, or when the next record would take it
// past kLineBytes, whichever comes first.
constexpr std::size_t kRecordsPerLine = 40;
constexpr std::size_t kLineBytes = 6000;            // expanded text of one quote line
// Compared with the bytes Qt still has queued plus the trickle backlog (8 MiB = 8388608 bytes).
constexpr qint64 kCongestedBytes = 8 * 1024 * 1024; // unsent output before quotes are skipped
} // namespace

ClientSession::ClientSession(QTcpSocket* socket, Role role, int id, const FaultSettings& faults,
                             SessionCounters& counters, QObject* parent)
    : QObject(parent), socket_(socket), role_(role), id_(id), faults_(faults), counters_(counters) {
    // The socket becomes a Qt child of the session, so it is destroyed together with it.
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // clock_ gives the due times of delayed lines, while last_read_ and last_write_ feed the idle
    // timeout and keep-alive checks in Housekeeping.
    clock_.start();
    last_read_.start();
    last_write_.start();
    // With a zero interval, WriteTrickle runs on every event-loop pass while the timer is active,
    // writing one piece each time.
    trickle_timer_.setInterval(0);
    QObject::connect(&trickle_timer_, &QTimer::timeout, this, [this] { WriteTrickle(); });
    delay_timer_.setSingleShot(true);
    QObject::connect(&delay_timer_, &QTimer::timeout, this, [this] { ProcessDelayed(); });
    QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    // closed_notified_ limits on_closed_ to a single call, whether the end comes from
    // disconnected, errorOccurred or Reset.
    QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (!closed_notified_ && on_closed_) {
            closed_notified_ = true;
            on_closed_(*this);
        }
    });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError) {
                         // Only errors that leave the socket unconnected count as a close; any
                         // other error is ignored here.
                         if (socket_->state() == QAbstractSocket::UnconnectedState &&
                             !closed_notified_ && on_closed_) {
                             closed_notified_ = true;
                             on_closed_(*this);
                         }
                     });
}

ClientSession::~ClientSession() = default;

bool ClientSession::open() const {
    // The session reads as closed as soon as Close or Reset starts, even while trickled output is
    // still draining.
    return !closing_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void ClientSession::OnReadyRead() {
    // An empty read returns early and does not restart the idle clock.
    const QByteArray data = socket_->readAll();
    if (data.isEmpty())
        return;
    last_read_.restart();
    // The framer keeps a partial line across reads, and drops and counts lines that are too long.
    framer_.Feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    std::string line;
    bool lone_cr = false;
    while (framer_.Next(line, &lone_cr)) {
        // Once anything is queued, later lines queue too, even with no delay or on the control
        // port, so lines are always handled in arrival order.
        if ((faults_.delay_ms > 0 && role_ != Role::Control) || !delayed_.empty()) {
            // The due time is now plus delay_ms; for example, a line read at clock 1000 with a 250
            // ms delay falls due at 1250.
            delayed_.push_back({clock_.elapsed() + faults_.delay_ms, line, false, lone_cr});
            // The timer only ever targets the front entry; ProcessDelayed re-arms it for the next
            // one.
            if (!delay_timer_.isActive())
                delay_timer_.start(static_cast<int>(
                    std::max<std::int64_t>(0, delayed_.front().due_ms - clock_.elapsed())));
            continue;
        }
        // Set for each line so that the handler can ask LineEndedByLoneCr about the line it is
        // handling.
        lone_cr_ = lone_cr;
        Dispatch(line);
        // After the handler closes the session, lines already framed are left unhandled.
        if (closing_)
            return;
    }
    // Logs once per read in which the framer's discard count grew, not once per discarded line.
    if (framer_.discarded_lines() > reported_discards_) {
        reported_discards_ = framer_.discarded_lines();
        LogEvent(id_, "over-long client line discarded");
    }
}

void ClientSession::AnswerLate(std::string line, int ms) {
    // The queue is not sorted: an entry runs only after every entry ahead of it. An answer due in
    // 500 ms therefore holds back a client line queued behind it with no delay.
    delayed_.push_back({clock_.elapsed() + ms, std::move(line), true});
    if (!delay_timer_.isActive())
        delay_timer_.start(static_cast<int>(
            std::max<std::int64_t>(0, delayed_.front().due_ms - clock_.elapsed())));
}

void ClientSession::ProcessDelayed() {
    // Handles every entry that is already due, front first, in one pass.
    while (!delayed_.empty() && delayed_.front().due_ms <= clock_.elapsed()) {
        const std::string line = std::move(delayed_.front().line);
        const bool answer = delayed_.front().answer;
        lone_cr_ = delayed_.front().lone_cr;
        delayed_.pop_front();
        if (answer) {
            // Answer entries go out verbatim and are committed at once, without passing through
            // the line handler.
            SendLine(line);
            Commit();
            continue;
        }
        Dispatch(line);
        if (closing_)
            return;
    }
    // Re-arms for the new front entry; max with 0 turns an overdue wait into an immediate timeout.
    if (!delayed_.empty())
        delay_timer_.start(static_cast<int>(
            std::max<std::int64_t>(0, delayed_.front().due_ms - clock_.elapsed())));
}

void ClientSession::Dispatch(const std::string& line) {
    // With no handler, the line is dropped and nothing is committed.
    if (!on_line_)
        return;
    // Exceptions from the handler are logged and the session continues; Commit still runs, so
    // output built before the throw goes out.
    try {
        on_line_(*this, line);
    } catch (const std::exception& e) {
        LogEvent(id_, std::string("error while handling a line: ") + e.what());
    } catch (...) {
        LogEvent(id_, "unknown error while handling a line");
    }
    Commit();
}

void ClientSession::CountLines(std::string_view bytes) {
    // Counts CR bytes, so a line ended by CR LF and a line ended by a lone CR each count once.
    for (const char c : bytes)
        if (c == '\r')
            ++lines_sent_;
}

const char* ClientSession::LineEnd() const {
    // With the cr_only fault, lines end with a lone CR, except on the control port.
    return faults_.cr_only && role_ != Role::Control ? "\r" : "\r\n";
}

void ClientSession::SendLine(std::string_view text) {
    // Pending records are flushed first, so a quote line never lands after text sent later.
    FlushRecords();
    out_.append(text);
    out_ += LineEnd();
    ++lines_sent_;
    ++counters_.lines;
}

void ClientSession::SendBlock(std::string_view lines) {
    FlushRecords();
    // cr_only drops the LF of each CR LF pair and keeps any LF not preceded by CR; for example,
    // "A\r\nB\r\n" becomes "A\rB\r".
    if (faults_.cr_only) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!(lines[i] == '\n' && i > 0 && lines[i - 1] == '\r'))
                out_.push_back(lines[i]);
    } else {
        out_.append(lines);
    }
    // counters_.lines grows by the number of CRs in the block.
    const std::uint64_t before = lines_sent_;
    CountLines(lines);
    counters_.lines += lines_sent_ - before;
}

void ClientSession::AddRecord(std::string_view record) {
    // Flushes before adding once 40 records are held, or when this record would take the text past
    // 6000 bytes. A single record longer than that still goes alone into a fresh line.
    if (record_count_ >= kRecordsPerLine || records_.size() + record.size() > kLineBytes)
        FlushRecords();
    records_.append(record);
    ++record_count_;
    ++counters_.records;
}

void ClientSession::FlushRecords() {
    if (record_count_ == 0)
        return;
    // Mixed mode cycles by quote-line count: checksummed, plain, checksummed, unchecked, then
    // repeats. quote_lines_ counts lines of every mode.
    LineMode mode = line_mode_;
    if (mode == LineMode::Mixed) {
        static constexpr LineMode kCycle[] = {LineMode::Checksummed, LineMode::Plain,
                                              LineMode::Checksummed, LineMode::Unchecked};
        mode = kCycle[quote_lines_ % 4];
    }
    ++quote_lines_;
    switch (mode) {
    case LineMode::Checksummed: {
        // Only checksummed lines are counted here; with bad_checksum 5, the 5th, 10th, 15th and so
        // on get a corrupted CRC.
        ++checksummed_lines_;
        const bool corrupt =
            faults_.bad_checksum > 0 &&
            checksummed_lines_ % static_cast<std::uint64_t>(faults_.bad_checksum) == 0;
        out_ += MakeChecksummedLine(records_, corrupt);
        break;
    }
    case LineMode::Unchecked:
        out_ += MakeUncheckedLine(records_);
        break;
    // Plain mode, and any other mode, sends the records as they are.
    default:
        out_ += records_;
        break;
    }
    out_ += LineEnd();
    ++lines_sent_;
    ++counters_.lines;
    records_.clear();
    record_count_ = 0;
}

bool ClientSession::Congested() const {
    return socket_->bytesToWrite() + static_cast<qint64>(trickle_.size()) > kCongestedBytes;
}

void ClientSession::Commit() {
    FlushRecords();
    // After Close or Reset starts, nothing more is written from here.
    if (out_.empty() || closing_)
        return;
    // The control port stays out of reach of the knobs it sets.
    const bool faulty = role_ != Role::Control;
    // Silenced output is discarded without counting bytes or restarting last_write_, so
    // Housekeeping keeps producing keep-alive probes.
    if (faulty && faults_.silence) {
        out_.clear();
        return;
    }
    counters_.bytes += out_.size();
    last_write_.restart();
    // Once a trickle backlog exists, all output joins it even if split_writes has since dropped to
    // zero, which keeps bytes in order.
    if ((faulty && faults_.split_writes > 0) || !trickle_.empty()) {
        trickle_ += out_;
        if (!trickle_timer_.isActive())
            trickle_timer_.start();
    } else {
        socket_->write(out_.data(), static_cast<qint64>(out_.size()));
    }
    out_.clear();
    // Line-count faults apply only to logged-in data sessions and count every line built, silenced
    // ones included. Reset wins when both thresholds are reached.
    if (role_ == Role::Data && logged_in) {
        if (faults_.reset_after > 0 &&
            lines_sent_ >= static_cast<std::uint64_t>(faults_.reset_after)) {
            LogEvent(id_,
                     "fault: connection reset after " + std::to_string(lines_sent_) + " lines");
            Reset();
        } else if (faults_.drop_after > 0 &&
                   lines_sent_ >= static_cast<std::uint64_t>(faults_.drop_after)) {
            LogEvent(id_,
                     "fault: connection closed after " + std::to_string(lines_sent_) + " lines");
            Close();
        }
    }
}

void ClientSession::WriteTrickle() {
    // Stops when the backlog is empty or the socket is gone; a closing session whose backlog has
    // drained disconnects here, which completes Close.
    if (trickle_.empty() || socket_->state() != QAbstractSocket::ConnectedState) {
        trickle_timer_.stop();
        if (closing_ && socket_->state() == QAbstractSocket::ConnectedState)
            socket_->disconnectFromHost();
        return;
    }
    // With split_writes 10, each tick writes 10 bytes; with split_writes 0 (a backlog left from
    // earlier), the rest goes in one write.
    const std::size_t piece =
        faults_.split_writes > 0 ? static_cast<std::size_t>(faults_.split_writes) : trickle_.size();
    const std::size_t n = std::min(piece, trickle_.size());
    socket_->write(trickle_.data(), static_cast<qint64>(n));
    // Each piece is handed to the system before the next tick instead of piling up in Qt's buffer.
    socket_->flush();
    trickle_.erase(0, n);
}

void ClientSession::Close() {
    if (closing_)
        return;
    FlushRecords();
    if (!out_.empty() && !faults_.silence) {
        socket_->write(out_.data(), static_cast<qint64>(out_.size()));
        out_.clear();
    }
    closing_ = true;
    // With a trickle backlog, the disconnect is left to WriteTrickle.
    if (trickle_.empty())
        socket_->disconnectFromHost();
    // else the trickle writer disconnects once everything is out
}

void ClientSession::Reset() {
    closing_ = true;
    // Buffers are cleared first, so none of the pending output is sent.
    trickle_.clear();
    out_.clear();
    const qintptr fd = socket_->socketDescriptor();
    // With no descriptor (negative), there is no linger to set and the socket is only aborted.
    if (fd >= 0) {
        // Zero linger time makes close() send RST instead of FIN.
        linger lg{1, 0};
        setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    }
    socket_->abort();
    // Notifies here directly; closed_notified_ stops the signal handlers from notifying again.
    if (!closed_notified_ && on_closed_) {
        closed_notified_ = true;
        on_closed_(*this);
    }
}

void ClientSession::Housekeeping(std::int64_t keepalive_ms, std::int64_t idle_timeout_ms) {
    // Closed or closing sessions get no housekeeping.
    if (!open())
        return;
    // Idle time is measured from the last non-empty read, and zero disables the check; with 60000,
    // a client silent for over a minute is closed.
    if (idle_timeout_ms > 0 && last_read_.elapsed() > idle_timeout_ms) {
        LogEvent(id_, "closed: nothing received for " + std::to_string(idle_timeout_ms) + " ms");
        Close();
        return;
    }
    if (role_ == Role::Data && logged_in) {
        // The filler line is exactly oversize characters: 10 gives "NOOP XXXXX", while 3 cuts the
        // prefix to "NOO".
        if (faults_.oversize > 0) {
            std::string filler = "NOOP ";
            filler.resize(static_cast<std::size_t>(faults_.oversize), 'X');
            SendLine(filler);
        }
        // The filler is only in out_ and last_write_ restarts only in Commit, so this still
        // measures from the previous real write.
        if (last_write_.elapsed() >= keepalive_ms)
            SendLine("?");
        Commit();
    }
}

} // namespace velq::sim
