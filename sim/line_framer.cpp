/*
 * Buffers client bytes and hands out complete lines. Next scans from start_ and advances it past
 * each terminator. The skipping_ flag carries an over-long line across calls to Feed.
 */
#include "line_framer.h"

namespace velq::sim {

void ClientLineFramer::Feed(std::string_view bytes) {
    // Everything fed earlier has already been read, so the buffer restarts empty instead of
    // growing.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.append(bytes);
}

bool ClientLineFramer::Next(std::string& line, bool* lone_cr) {
    for (;;) {
        const std::size_t end = buffer_.find_first_of("\r\n", start_);
        if (end == std::string::npos) {
            if (buffer_.size() - start_ > max_line_) {
                // Drop what we have of an over-long line and keep dropping up to its end.
                if (!skipping_)
                    ++discarded_;
                skipping_ = true;
                buffer_.clear();
                start_ = 0;
            } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
                buffer_.erase(0, start_);
                start_ = 0;
            }
            return false;
        }
        const std::size_t length = end - start_;
        const bool was_skipping = skipping_;
        skipping_ = false;
        // Each over-long line is counted once: either here, or when it first overflowed without a
        // terminator.
        const bool too_long = length > max_line_;
        if (too_long && !was_skipping)
            ++discarded_;
        if (!was_skipping && !too_long && length > 0)
            line.assign(buffer_, start_, length);
        start_ = end + 1;
        // A CR whose LF has not arrived yet is reported as lone. The LF that arrives later then
        // reads as an empty line and is skipped.
        const bool crlf =
            buffer_[end] == '\r' && start_ < buffer_.size() && buffer_[start_] == '\n';
        if (crlf)
            ++start_;
        if (lone_cr != nullptr)
            *lone_cr = buffer_[end] == '\r' && !crlf;
        if (!was_skipping && !too_long && length > 0)
            return true;
    }
}

} // namespace velq::sim
