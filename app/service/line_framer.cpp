#include "service/line_framer.h"

#include <algorithm>
#include <cstring>

namespace velq {

void LineFramer::Feed(std::string_view bytes) {
    if (skip_lf_ && !bytes.empty()) {
        skip_lf_ = false;
        if (bytes.front() == '\n')
            bytes.remove_prefix(1);
    }
    buffer_.append(bytes.data(), bytes.size());
}

std::size_t LineFramer::FindTerminator() const {
    // In a '#' line the bytes at offsets 1 and 2 are binary and may be CR.
    std::size_t from = scanned_;
    if (!buffer_.empty() && buffer_.front() == '#' && dropped_ == 0)
        from = std::max<std::size_t>(from, 3);
    if (from >= buffer_.size())
        return std::string::npos;
    const void* hit = std::memchr(buffer_.data() + from, '\r', buffer_.size() - from);
    if (hit == nullptr)
        return std::string::npos;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data());
}

bool LineFramer::Next(FramedLine& line) {
    const std::size_t cr = FindTerminator();
    if (cr == std::string::npos) {
        scanned_ = buffer_.size();
        if (buffer_.size() > kMaxLine) {
            dropped_ += buffer_.size() - kMaxLine;
            buffer_.resize(kMaxLine);
            scanned_ = kMaxLine;
        }
        return false;
    }
    const std::size_t kept = std::min(cr, kMaxLine);
    line.text.assign(buffer_, 0, kept);
    line.length = cr + dropped_;
    line.overlong = line.length > kMaxLine;

    std::size_t consumed = cr + 1;
    if (consumed < buffer_.size()) {
        if (buffer_[consumed] == '\n')
            ++consumed;
    } else {
        skip_lf_ = true;
    }
    buffer_.erase(0, consumed);
    dropped_ = 0;
    scanned_ = 0;
    return true;
}

void LineFramer::Reset() {
    buffer_.clear();
    dropped_ = 0;
    scanned_ = 0;
    skip_lf_ = false;
}

} // namespace velq
