#pragma once
// A small client of the service line protocol, written from the protocol description and
// not from velqsim's code: the reader's framing and compressed-line expansion, the quote
// record cutter, and a velqsim child process. Blocking sockets with deadlines (tests only).
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace velq::simtest {

// Reader framing: a line ends at CR (for a '#' line the search starts after the two checksum
// bytes); an LF right after that CR is dropped.
class ReaderFramer {
public:
    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    bool Next(std::string& line);

private:
    std::string buffer_;
};

// The expanded text of a received line: plain lines as they are, '#'/'@' lines checked,
// unescaped and expanded. nullopt when the line is dropped (bad checksum, bad escape, bad
// stream, too long).
std::optional<std::string> ExpandReceivedLine(std::string_view line);

// Compact notation readers.
double NumberFromWire(std::string_view payload);
std::string ExpandSeparators(std::string_view payload);
std::vector<std::string> MultiValues(std::string_view payload);

struct QuoteRecord {
    std::string code;
    std::vector<std::pair<std::string, std::string>> fields; // key ("r", "wI", "zA", ...), payload
    const std::string* Find(std::string_view key) const;
};
// Cuts a quote line (starting with 'a') into records.
std::vector<QuoteRecord> CutQuoteLine(std::string_view line);

class LineClient {
public:
    LineClient() = default;
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool Connect(int port);
    bool Send(std::string_view line, bool crlf = true);
    bool SendRaw(std::string_view bytes);
    // Next received line (raw, not expanded); nullopt on timeout or when the peer closed.
    std::optional<std::string> ReadLine(int timeout_ms = 3000);
    // Reads lines until one satisfies `pred` (expanded text); all expanded lines seen go to
    // `seen` when given.
    template <typename Pred>
    std::optional<std::string> ReadUntil(Pred pred, int timeout_ms = 5000,
                                         std::vector<std::string>* seen = nullptr) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - std::chrono::steady_clock::now())
                                                  .count());
            auto raw = ReadLine(left > 0 ? left : 1);
            if (!raw)
                return std::nullopt;
            ++raw_lines;
            auto text = ExpandReceivedLine(*raw);
            if (!text) {
                ++dropped_lines;
                continue;
            }
            if (seen)
                seen->push_back(*text);
            if (pred(*text))
                return text;
        }
        return std::nullopt;
    }
    bool closed() const { return closed_; }
    int last_errno() const { return last_errno_; }
    void Close();

    std::size_t raw_lines = 0;
    std::size_t dropped_lines = 0;

private:
    int fd_ = -1;
    ReaderFramer framer_;
    bool closed_ = false;
    int last_errno_ = 0;
};

// velqsim as a child process on free ports, stopped with SIGTERM.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> extra_args = {});
    ~SimProcess();
    bool ok() const { return access_port > 0 && data_port > 0; }
    int Stop(); // exit status
    int access_port = 0;
    int data_port = 0;
    int control_port = 0;
    std::string ready_line;
    std::string data_dir;

private:
    pid_t pid_ = -1;
};

// Access-server login; returns the welcome line or the refusal.
std::string AccessLogin(int access_port, std::string_view login_line);
// Both hops with the built-in account; the client is online at the data server.
bool LoginBothHops(const SimProcess& sim, LineClient& data);
// One control command; its answer line.
std::string Control(const SimProcess& sim, std::string_view command);

} // namespace velq::simtest
