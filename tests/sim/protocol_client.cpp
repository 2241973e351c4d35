/*
 * Implements the test-side reader of the service line protocol and a harness around the velqsim
 * program. ReaderFramer cuts received bytes into lines. ExpandReceivedLine checks, unescapes and
 * decompresses marked lines, and the compact-notation helpers and CutQuoteLine decode their
 * payloads. LineClient owns one blocking loopback TCP socket and feeds what it receives to its own
 * ReaderFramer. SimProcess starts velqsim, learns its ports from the first line it prints and
 * stops it with SIGTERM; AccessLogin, LoginBothHops and Control each open a short-lived LineClient
 * against those ports.
 */
#include "protocol_client.h"

#include "base/crc.h"
#include "unpacker/unpacker.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn needs the current environment passed explicitly, so the global is declared here.
extern char** environ;

namespace velq::simtest {

// Returns false, keeping the bytes, until a whole line is buffered. An LF is dropped only if it is
// already buffered; one that arrives in a later Feed starts the next line.
bool ReaderFramer::Next(std::string& line) {
    if (buffer_.empty())
        return false;
    // A '#' line carries two checksum bytes after the mark, and either may be a CR byte, so the
    // search starts at index 3.
    const std::size_t start = buffer_[0] == '#' ? 3 : 0;
    if (buffer_.size() <= start)
        return false;
    const std::size_t cr = buffer_.find('\r', start);
    if (cr == std::string::npos)
        return false;
    // The line is clipped to 32767 characters, but every byte up to the CR is still consumed.
    line.assign(buffer_, 0, std::min<std::size_t>(cr, 32767));
    std::size_t consumed = cr + 1;
    if (consumed < buffer_.size() && buffer_[consumed] == '\n')
        ++consumed;
    buffer_.erase(0, consumed);
    return true;
}

// Lines not starting with '#' or '@' are returned unchanged. Marked lines longer than 19999 bytes,
// with a checksum mismatch, with an escape other than "\1" or "\\", ending in a lone backslash, or
// whose unpacking does not return 1 give nullopt.
std::optional<std::string> ExpandReceivedLine(std::string_view line) {
    if (line.empty() || (line[0] != '#' && line[0] != '@'))
        return std::string(line);
    if (line.size() > 19999)
        return std::nullopt;
    std::string_view payload;
    if (line[0] == '#') {
        if (line.size() < 4)
            return std::nullopt;
        // The checksum is little-endian: bytes 0x34 then 0x12 give 0x1234, compared with the
        // CRC-16 of everything after them.
        const unsigned expected =
            static_cast<unsigned char>(line[1]) | (static_cast<unsigned char>(line[2]) << 8);
        payload = line.substr(3);
        if (Crc16Mcrf4xx(payload) != expected)
            return std::nullopt;
    } else {
        payload = line.substr(1);
    }
    std::string raw;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] != '\\') {
            raw.push_back(payload[i]);
            continue;
        }
        if (i + 1 >= payload.size())
            return std::nullopt;
        const char next = payload[++i];
        if (next == '1')
            raw.push_back('\r');
        else if (next == '\\')
            raw.push_back('\\');
        else
            return std::nullopt;
    }
    std::vector<unsigned char> state(UNPACKER_STATE_SIZE);
    std::string out(131073, '\0');
    // `capacity` goes in as the room in `out` and comes back as the number of bytes produced,
    // which is then used to trim `out`.
    int capacity = 131073;
    ExpandInit(state.data());
    const int done = ExpandBuffer(state.data(), reinterpret_cast<const unsigned char*>(raw.data()),
                                  static_cast<int>(raw.size()),
                                  reinterpret_cast<unsigned char*>(out.data()), &capacity);
    if (done != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(capacity));
    return out;
}

// Letters stand for decimal points and zeros: '@' and 'M' become ".0", 'A'..'I' become ".1"..".9",
// 'K' ".000", 'L' ".00", 'N' "000", 'P' "00". For example "1PB5" becomes "100.25" and "12N"
// becomes "12000". Empty text, or text strtod does not consume whole, gives 0.
double NumberFromWire(std::string_view payload) {
    std::string text;
    for (const char c : payload) {
        if (c == '@')
            text += ".0";
        else if (c >= 'A' && c <= 'I')
            text += std::string(".") + static_cast<char>('1' + (c - 'A'));
        else if (c == 'K')
            text += ".000";
        else if (c == 'L')
            text += ".00";
        else if (c == 'M')
            text += ".0";
        else if (c == 'N')
            text += "000";
        else if (c == 'P')
            text += "00";
        else
            text.push_back(c);
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return (text.empty() || end != text.c_str() + text.size()) ? 0.0 : v;
}

// Each of 'Q'..'Z' stands for '|' followed by one digit from 0 to 9, and '[' for "|@". For example
// "R00Q" becomes "|100|0".
std::string ExpandSeparators(std::string_view payload) {
    std::string out;
    for (const char c : payload) {
        if (c >= 'Q' && c <= 'Z') {
            out.push_back('|');
            out.push_back(static_cast<char>('0' + (c - 'Q')));
        } else if (c == '[') {
            out += "|@";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Splits at every '|', keeping empty pieces; an empty payload still gives one empty value.
std::vector<std::string> MultiValues(std::string_view payload) {
    const std::string expanded = ExpandSeparators(payload);
    std::vector<std::string> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = expanded.find('|', start);
        values.push_back(
            expanded.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return values;
        start = bar + 1;
    }
}

// Linear search returning the first field with the key; the pointer is valid only while `fields`
// is left unchanged.
const std::string* QuoteRecord::Find(std::string_view key) const {
    for (const auto& [k, v] : fields)
        if (k == key)
            return &v;
    return nullptr;
}

// A field starts at a lower-case letter, and bytes before the first letter are skipped. A 'b'
// field has a fixed length: 7 when the byte at i+4 is not lower-case, otherwise 4. Any other field
// runs to the next lower-case letter. 'a' opens a record with the rest as its code; fields before
// any 'a' are dropped. 'w' and 'z' keys take the next byte too, as in "wI". For example "aXX_A" +
// "bJ@@O1F" + "r1" gives code "XX_A", key "b" with a 6-byte payload, and then "r".
std::vector<QuoteRecord> CutQuoteLine(std::string_view line) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    std::vector<QuoteRecord> records;
    std::size_t i = 0;
    while (i < line.size()) {
        if (!lower(line[i])) {
            ++i;
            continue;
        }
        std::size_t end;
        if (line[i] == 'b') {
            end = i + ((i + 4 < line.size() && !lower(line[i + 4])) ? 7 : 4);
        } else {
            end = i + 1;
            while (end < line.size() && !lower(line[end]))
                ++end;
        }
        end = std::min(end, line.size());
        const std::string_view field = line.substr(i, end - i);
        const char letter = field[0];
        if (letter == 'a') {
            records.push_back({std::string(field.substr(1)), {}});
        } else if (!records.empty()) {
            if ((letter == 'w' || letter == 'z') && field.size() >= 2)
                records.back().fields.emplace_back(std::string(field.substr(0, 2)),
                                                   std::string(field.substr(2)));
            else
                records.back().fields.emplace_back(std::string(1, letter),
                                                   std::string(field.substr(1)));
        }
        i = end;
    }
    return records;
}

LineClient::~LineClient() {
    Close();
}

// fd_ is reset so the destructor after an explicit Close does not close the descriptor twice;
// closed_ and the buffered bytes are left as they are.
void LineClient::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Always connects to the loopback address, and returns false if the socket cannot be created.
bool LineClient::Connect(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// send can write only part of the bytes, so it loops. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would end the test process, and a return of 0 also counts
// as failure.
bool LineClient::SendRaw(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool LineClient::Send(std::string_view line, bool crlf) {
    return SendRaw(std::string(line) + (crlf ? "\r\n" : "\r"));
}

// Lines already buffered are returned even after the peer has closed, and only then nullopt. A
// poll timeout or interruption loops back to the deadline check. A recv of 0 means an orderly
// close and records errno 0; a negative recv records the error.
std::optional<std::string> LineClient::ReadLine(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (;;) {
        if (framer_.Next(line))
            return line;
        if (closed_)
            return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            last_errno_ = n < 0 ? errno : 0;
            continue;
        }
        framer_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
}

// On any failure the ports stay 0, so ok() is false. argv points into `args`, which must stay
// alive until posix_spawn returns. The child's stdout goes to the pipe, and the parent closes the
// write end so a read sees end of file once the child exits.
SimProcess::SimProcess(std::vector<std::string> extra_args) {
    char folder[] = "/tmp/velqsim-test-XXXXXX";
    if (!mkdtemp(folder))
        return;
    data_dir = folder;
    std::vector<std::string> args = {VELQSIM_PATH, "--data-dir", data_dir, "--control-port", "0"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawn(&pid_, VELQSIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        pid_ = -1;
        ::close(out[0]);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads one byte at a time, so nothing after the first newline is taken from the pipe, and
    // gives up after 20 seconds.
    while (ready_line.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char c;
        if (::read(out[0], &c, 1) != 1)
            break;
        ready_line.push_back(c);
    }
    ::close(out[0]);
    // Takes the number right after the key; a missing key gives port 0.
    auto port = [&](const char* key) {
        const std::size_t pos = ready_line.find(key);
        return pos == std::string::npos ? 0
                                        : std::atoi(ready_line.c_str() + pos + std::strlen(key));
    };
    if (ready_line.rfind("velqsim ready ", 0) == 0) {
        access_port = port("access=");
        data_port = port("data=");
        control_port = port("control=");
    }
}

// Blocks until the child has exited and returns the raw waitpid status; -1 when no child is
// running, including on a second call.
int SimProcess::Stop() {
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

// The temporary folder is removed only after the child has stopped, and errors are ignored through
// `ec`.
SimProcess::~SimProcess() {
    Stop();
    std::error_code ec;
    if (!data_dir.empty())
        std::filesystem::remove_all(data_dir, ec);
}

// An empty string means the connection or the send failed, or no line came within five seconds.
std::string AccessLogin(int access_port, std::string_view login_line) {
    LineClient access;
    if (!access.Connect(access_port) || !access.Send(login_line))
        return {};
    return access.ReadLine(5000).value_or(std::string());
}

// The address runs from offset 8, just after "welcome ", to the next blank, and the port follows
// its ':'; the host is not used, because Connect always targets loopback. The token is what
// follows ']', without leading blanks, and is sent as "L" + token to the data server.
bool LoginBothHops(const SimProcess& sim, LineClient& data) {
    const std::string welcome = AccessLogin(sim.access_port, "Ldemo@VLQ|SetSId:demo");
    if (welcome.rfind("welcome ", 0) != 0)
        return false;
    const std::size_t close = welcome.find(']');
    if (close == std::string::npos)
        return false;
    std::string token = welcome.substr(close + 1);
    token.erase(0, token.find_first_not_of(' '));
    const std::string address = welcome.substr(8, welcome.find(' ', 8) - 8);
    const int port = std::atoi(address.c_str() + address.find(':') + 1);
    if (!data.Connect(port) || !data.Send("L" + token))
        return false;
    const auto answer = data.ReadLine(5000);
    return answer && answer->rfind("welcome", 0) == 0;
}

// One control command on a fresh connection; an empty string means it failed or got no answer
// within five seconds.
std::string Control(const SimProcess& sim, std::string_view command) {
    LineClient control;
    if (!control.Connect(sim.control_port) || !control.Send(command))
        return {};
    return control.ReadLine(5000).value_or(std::string());
}

} // namespace velq::simtest
