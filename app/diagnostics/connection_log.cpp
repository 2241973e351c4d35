/*
 * Masks secrets in connection lines and sends each line to the monitor window and the log file,
 * each of which is optional. The incoming and outgoing paths return before copying anything when
 * neither output is active, mask the line, show it as "<" or ">" plus the line, and write a
 * timestamped copy cut to 130 bytes. The file is appended to and flushed line by line, and it is
 * rotated to path + ".1" when the next line would pass the size limit.
 */
#include "diagnostics/connection_log.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <filesystem>

namespace velq {

namespace {
constexpr std::size_t kFileLineCut = 130;
constexpr std::size_t kDisplayCut = 255;
constexpr const char* kMask = "********";
} // namespace

std::string MaskLoginLine(std::string_view line) {
    // Lines too short to hold a credential, or not starting with 'L', pass through unchanged.
    if (line.size() < 2 || line.front() != 'L')
        return std::string(line);
    const std::size_t at = line.find('@');
    if (at == std::string_view::npos) {
        // Data-server login: "L" + session token.
        if (line.find(' ') != std::string_view::npos)
            return std::string(line);
        return std::string("L") + kMask;
    }
    // Access-server login: the password follows the session-id separator after the domain.
    std::size_t sep = line.find("|SetSId:", at);
    std::size_t skip = 8;
    if (sep == std::string_view::npos) {
        sep = line.find(':', at);
        skip = 1;
    }
    if (sep == std::string_view::npos)
        return std::string(line.substr(0, at + 1)) + kMask;
    return std::string(line.substr(0, sep + skip)) + kMask;
}

std::string MaskWelcomeLine(std::string_view line) {
    static constexpr std::string_view kPrefix = "welcome ";
    if (line.size() < kPrefix.size())
        return std::string(line);
    // Compares the first 8 characters with "welcome " ignoring case, by setting the 0x20 bit.
    for (std::size_t i = 0; i < kPrefix.size(); ++i)
        if (static_cast<char>(line[i] | 0x20) != kPrefix[i] && line[i] != ' ')
            return std::string(line);
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::string(line);
    // Everything after the first ']' is replaced: "welcome h [p] t" becomes "welcome h [p]
    // ********".
    return std::string(line.substr(0, close + 1)) + " " + kMask;
}

ConnectionLog::ConnectionLog(QObject* parent) : QObject(parent) {}

ConnectionLog::~ConnectionLog() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool ConnectionLog::SetLogToFile(bool on, const std::string& path, std::uint64_t max_bytes) {
    if (!on) {
        if (file_ != nullptr)
            std::fclose(file_);
        file_ = nullptr;
        return true;
    }
    // A file that is already open is kept, and the new path and limit are ignored.
    if (file_ != nullptr)
        return true;
    file_path_ = path;
    // The limit is never below 4096 bytes.
    max_file_bytes_ = std::max<std::uint64_t>(max_bytes, 4096);
    file_ = std::fopen(path.c_str(), "ab");
    if (file_ == nullptr)
        file_ = std::fopen(path.c_str(), "wb");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is read from disk so that appending to an existing file still counts its earlier
    // bytes toward rotation.
    file_bytes_ = ec ? 0 : size;
    return file_ != nullptr;
}

void ConnectionLog::RotateFile() {
    std::fclose(file_);
    std::error_code ec;
    std::filesystem::rename(file_path_, file_path_ + ".1", ec);
    // When the rename fails the file is started again in place: bounded beats complete.
    file_ = std::fopen(file_path_.c_str(), "wb");
    file_bytes_ = 0;
}

void ConnectionLog::Show(std::string text) {
    if (!visible_)
        return;
    if (text.size() > kDisplayCut)
        text.resize(kDisplayCut);
    emit entryAdded(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

void ConnectionLog::WriteFileLine(const std::string& text) {
    if (file_ == nullptr)
        return;
    // The 2 counts the CRLF. With a limit of 4096 and 4000 bytes written, a 100-byte line needs
    // 4102, so the file rotates and the line starts the new file at 102 bytes.
    if (file_bytes_ + text.size() + 2 > max_file_bytes_) {
        RotateFile();
        if (file_ == nullptr)
            return;
    }
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    // Flushing every line means a crash loses at most the line being written.
    std::fflush(file_);
    file_bytes_ += text.size() + 2;
}

static std::string Stamp() {
    // Uses the system locale's short date and time format.
    return QLocale::system()
        .toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
        .toStdString();
}

void ConnectionLog::LogIncoming(std::string_view line) {
    // Quote lines arrive by the thousand a second: nothing is copied unless something keeps it.
    const bool show = show_incoming_ && visible_;
    if (!show && file_ == nullptr)
        return;
    // Neither record keeps more than this; the token of a welcome line follows its ']', so a
    // cut line is masked as safely as a whole one.
    const std::string masked = MaskWelcomeLine(line.substr(0, kDisplayCut));
    if (show)
        Show("<" + masked);
    if (file_ != nullptr) {
        std::string text = Stamp() + " < " + masked;
        if (text.size() > kFileLineCut)
            text.resize(kFileLineCut);
        WriteFileLine(text);
    }
}

void ConnectionLog::LogOutgoing(std::string_view line) {
    const bool show = show_outgoing_ && visible_;
    if (!show && file_ == nullptr)
        return;
    const std::string masked = MaskLoginLine(line);
    if (show)
        Show(">" + masked);
    if (file_ != nullptr) {
        std::string text = Stamp() + " > " + masked;
        if (text.size() > kFileLineCut)
            text.resize(kFileLineCut);
        WriteFileLine(text);
    }
}

void ConnectionLog::LogEvent(std::string_view tag, std::string_view text) {
    // Event lines reach the window whenever it is visible, since Show checks only visible_; the
    // file copy is not cut to 130 bytes.
    Show(std::string(tag) + ": " + std::string(text));
    if (file_ != nullptr)
        WriteFileLine(Stamp() + " " + std::string(tag) + ": " + std::string(text));
}

void ConnectionLog::LogAction(std::string_view text) {
    // Actions are logged only when events are shown, and then also go to the file.
    if (show_events_)
        LogEvent("ACT", text);
}

} // namespace velq
