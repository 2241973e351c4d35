#pragma once
// "alert-deliveries.log" of the user folder: one line per beep, notification, mail, program run,
// failure or suppression, so a user can see afterwards what an alert did. Bounded: past its
// size the file becomes ".1" (the older one replaced) and a new one starts.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velq {

class DeliveryLog {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 256 * 1024;

    void Open(std::filesystem::path file, std::uintmax_t max_bytes = kDefaultMaxBytes) {
        file_ = std::move(file);
        max_bytes_ = max_bytes;
    }
    bool IsOpen() const { return !file_.empty(); }
    const std::filesystem::path& File() const { return file_; }
    // `stamp` "yyyy-mm-dd hh:mm:ss"; control bytes of `text` become blanks. False when the
    // line could not be written (the log is a record, never a reason to stop an alert).
    bool Append(std::string_view stamp, std::string_view text);

private:
    std::filesystem::path file_;
    std::uintmax_t max_bytes_ = kDefaultMaxBytes;
};

} // namespace velq
