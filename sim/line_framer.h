#pragma once
// Cuts the bytes a client sends into lines. Clients end lines with CR LF or with a lone CR;
// a lone LF is accepted too. Empty lines are skipped. A line longer than the limit is
// discarded whole (up to its terminator) and counted, so one bad client line never grows
// the buffer without bound.
#include <cstddef>
#include <string>
#include <string_view>

namespace velq::sim {

class ClientLineFramer {
public:
    explicit ClientLineFramer(std::size_t max_line = 64 * 1024) : max_line_(max_line) {}

    void Feed(std::string_view bytes);
    // Next complete line (without terminator); false when none is complete yet. `lone_cr`
    // (optional) tells whether it ended with a CR not followed by LF (a CR that is the last
    // byte received so far counts as lone: clients write a line and its end together).
    bool Next(std::string& line, bool* lone_cr = nullptr);

    std::size_t discarded_lines() const { return discarded_; }
    std::size_t buffered() const { return buffer_.size() - start_; }

private:
    std::size_t max_line_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool skipping_ = false; // inside an over-long line
    std::size_t discarded_ = 0;
};

} // namespace velq::sim
