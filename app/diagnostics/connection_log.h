#pragma once
// The connection monitor's logging entry points. The window (later) listens to
// entryAdded; the file log is written only when the Monitor section enables it.
// Secrets never reach either: login lines are masked before anything is recorded.
#include <QObject>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velq {

// "L<user>@<domain><tag><password>" -> the password replaced by "********";
// "L<token>" (no '@') -> the token replaced. Other lines are returned unchanged.
std::string MaskLoginLine(std::string_view line);

// "welcome <address> [<params>] <token>" -> the session token replaced by "********".
std::string MaskWelcomeLine(std::string_view line);

class ConnectionLog : public QObject {
    Q_OBJECT
public:
    explicit ConnectionLog(QObject* parent = nullptr);
    ~ConnectionLog() override;

    // Monitor check boxes; the window sets them, the defaults come from the settings file.
    void SetShowIncoming(bool on) { show_incoming_ = on; }
    void SetShowOutgoing(bool on) { show_outgoing_ = on; }
    void SetShowEvents(bool on) { show_events_ = on; }
    void SetVisible(bool on) { visible_ = on; }

    static constexpr std::uint64_t kDefaultMaxFileBytes = 20ull << 20;

    // Opens (append, else create) or closes the log file; false when it cannot be opened. A
    // file that grows past `max_bytes` is renamed to `path` + ".1" (replacing the previous
    // one) and started again, so the log takes at most twice that much disk.
    bool SetLogToFile(bool on, const std::string& path,
                      std::uint64_t max_bytes = kDefaultMaxFileBytes);
    bool LoggingToFile() const { return file_ != nullptr; }

    void LogIncoming(std::string_view line);
    void LogOutgoing(std::string_view line);
    void LogEvent(std::string_view tag, std::string_view text);
    void LogAction(std::string_view text);

signals:
    // One display line ("<" + line, ">" + line, "TAG: text"), at most 255 bytes.
    void entryAdded(const QString& text);

private:
    void Show(std::string text);
    void WriteFileLine(const std::string& text);
    void RotateFile();

    bool show_incoming_ = true, show_outgoing_ = true, show_events_ = false;
    bool visible_ = false;
    std::FILE* file_ = nullptr;
    std::string file_path_;
    std::uint64_t file_bytes_ = 0, max_file_bytes_ = kDefaultMaxFileBytes;
};

} // namespace velq
