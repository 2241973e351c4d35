#pragma once
// TFileRx: receives files sent as FILE lines and writes each, once complete and checked, to
// its destination under one base folder. Transfers are kept apart by name, so files that
// interleave are not lost; a receiver made for one tagged request accepts only the name that
// request asked for. A file is written only when its chunks came in order, their count matches
// both the announced one and the end line's, and it stays under the size cap; the write is
// atomic, so a failure leaves the previous file as it was.
#include "service/file_lines.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velq {

struct FileRxResult {
    bool ok = false;
    bool server_error = false; // FILE-ERROR
    std::string name;          // as the service sent it (empty for FILE-ERROR)
    std::filesystem::path path;
    std::string error; // why nothing was written (for the log)
};

class TFileRx {
public:
    static constexpr std::size_t kMaxBytes = 32u << 20;
    static constexpr std::size_t kMaxTransfers = 8;

    // `only_name`: the one name a tagged request accepts (any other is refused).
    explicit TFileRx(std::filesystem::path base, std::optional<std::string> only_name = {},
                     std::size_t max_bytes = kMaxBytes);

    // A transfer that ended with this line (written, lost or refused), or nullopt while running.
    std::optional<FileRxResult> Feed(const FileLine& line);
    std::size_t Pending() const { return transfers_.size(); }
    const std::filesystem::path& Base() const { return base_; }

private:
    struct Transfer {
        std::string name;
        std::int64_t expected = 0;
        std::int64_t received = 0;
        std::string content;
    };
    Transfer* Find(std::string_view name);
    void Drop(std::string_view name);
    FileRxResult Fail(std::string_view name, std::string error);
    FileRxResult Finish(Transfer& t);

    std::filesystem::path base_;
    std::optional<std::string> only_name_;
    std::size_t max_bytes_;
    std::vector<Transfer> transfers_;
};

} // namespace velq
