/*
 * Feed appends received bytes and Next hands out CR-terminated lines one at a time, both working
 * on one buffer whose already-taken head is erased only by the next Feed. scanned_ remembers how
 * far a search found no CR, so repeated Next calls on a growing line rescan only the new bytes.
 * dropped_ counts what was cut beyond kMaxLine, so the reported length still covers the whole
 * line.
 */
#include "service/line_framer.h"

#include <algorithm>
#include <cstring>

namespace velq {

void LineFramer::Feed(std::string_view bytes) {
    // The LF that pairs with a CR at the end of the previous read is dropped only if it is the
    // very first byte of this read; any other first byte just clears the flag.
    if (skip_lf_ && !bytes.empty()) {
        skip_lf_ = false;
        if (bytes.front() == '\n')
            bytes.remove_prefix(1);
    }
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes.data(), bytes.size());
}

// Offset after start_ of the CR that ends the current line, or npos.
std::size_t LineFramer::FindTerminator() const {
    const std::size_t pending = buffer_.size() - start_;
    // In a '#' line the bytes at offsets 1 and 2 are binary and may be CR.
    std::size_t from = scanned_;
    if (pending > 0 && buffer_[start_] == '#' && dropped_ == 0)
        from = std::max<std::size_t>(from, 3);
    if (from >= pending)
        return std::string::npos;
    const char* line = buffer_.data() + start_;
    const void* hit = std::memchr(line + from, '\r', pending - from);
    if (hit == nullptr)
        return std::string::npos;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - line);
}

bool LineFramer::Next(FramedLine& line) {
    const std::size_t cr = FindTerminator();
    if (cr == std::string::npos) {
        scanned_ = Pending();
        // Example: 40000 pending bytes without a CR leave the first 32767 in the buffer and add
        // 7233 to dropped_. A later "ab\r" puts the CR at offset 32769, so Next reports length
        // 40002 with overlong set.
        if (Pending() > kMaxLine) {
            dropped_ += Pending() - kMaxLine;
            buffer_.resize(start_ + kMaxLine);
            scanned_ = kMaxLine;
        }
        return false;
    }
    const std::size_t kept = std::min(cr, kMaxLine);
    line.text.assign(buffer_, start_, kept);
    line.length = cr + dropped_;
    line.overlong = line.length > kMaxLine;

    std::size_t consumed = cr + 1;
    // When the CR is the last buffered byte, its LF may come in the next read, so skip_lf_ leaves
    // that decision to Feed.
    if (start_ + consumed < buffer_.size()) {
        if (buffer_[start_ + consumed] == '\n')
            ++consumed;
    } else {
        skip_lf_ = true;
    }
    start_ += consumed;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    dropped_ = 0;
    scanned_ = 0;
    return true;
}

void LineFramer::Reset() {
    buffer_.clear();
    start_ = 0;
    dropped_ = 0;
    scanned_ = 0;
    skip_lf_ = false;
}

} // namespace velq
