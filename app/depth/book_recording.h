#pragma once
// "Registra book...": a depth window's level changes and trades, kept in memory while the
// recording runs and written as one CSV file when it stops (atomically: a reader never sees
// half a file, an old file is replaced only by a complete one). Format in docs/book-csv.md.
#include "depth/depth_page.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace velq {

class BookRecording {
public:
    // At most this many rows are kept; later changes are counted and dropped.
    static constexpr std::size_t kMaxRows = 1'000'000;

    explicit BookRecording(std::filesystem::path file) : file_(std::move(file)) {}

    // One change at `utc_ms` (milliseconds since 1970-01-01 UTC).
    void Add(std::int64_t utc_ms, const DepthPage::Change& change);
    std::size_t Rows() const { return rows_; }
    std::size_t Dropped() const { return dropped_; }
    const std::filesystem::path& File() const { return file_; }
    // The header and every row so far.
    const std::string& Text() const { return text_; }
    // Writes the file; false (and why) when it could not be written.
    bool Save(std::string* error) const;

private:
    std::filesystem::path file_;
    std::string text_ = "utc_ms,side,level,price,volume,orders\r\n";
    std::size_t rows_ = 0;
    std::size_t dropped_ = 0;
};

} // namespace velq
