#pragma once
// Cuts the received byte stream into protocol lines. A CR ends a line; an LF right after
// that CR is dropped even when it arrives in the next read. A line that starts with '#'
// carries two binary checksum bytes after the '#', so a CR there does not end it.
#include <cstddef>
#include <string>
#include <string_view>

namespace velq {

struct FramedLine {
    std::string text;       // the line without its CR
    std::size_t length = 0; // length before any cap (equals text.size() unless over-long)
    bool overlong = false;  // longer than LineFramer::kMaxLine; text holds only the head
};

class LineFramer {
public:
    static constexpr std::size_t kMaxLine = 32767;

    // Appends received bytes. Memory stays bounded: an unterminated line beyond kMaxLine
    // keeps only its head and counts the rest.
    void Feed(std::string_view bytes);

    // Takes the next complete line; false when none is complete yet.
    bool Next(FramedLine& line);

    // Forgets everything pending (a new connection starts a new stream).
    void Reset();

    std::size_t Pending() const { return buffer_.size() - start_; }

private:
    std::size_t FindTerminator() const;

    // Lines taken from a read only move `start_`; the taken bytes go once per read, so a
    // read of many lines costs its size, not its size times its lines.
    std::string buffer_;      // taken bytes before start_, then the current line and beyond
    std::size_t start_ = 0;   // where the current line begins in buffer_
    std::size_t dropped_ = 0; // bytes of the current line discarded beyond kMaxLine
    std::size_t scanned_ = 0; // bytes after start_ already known to hold no terminator
    bool skip_lf_ = false;    // the previous line ended with a CR at the buffer's end
};

} // namespace velq
