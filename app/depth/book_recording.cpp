#include "depth/book_recording.h"

#include "base/atomic_file.h"
#include "base/numbers.h"

namespace velq {

void BookRecording::Add(std::int64_t utc_ms, const DepthPage::Change& c) {
    if (rows_ >= kMaxRows) {
        ++dropped_;
        return;
    }
    ++rows_;
    text_ += std::to_string(utc_ms);
    // The page's sides: "ask" columns show the stream's bid side (A), "bid" columns its ask
    // side (B); trades are "T" with level -1.
    text_ += c.side == 'A' ? ",ask," : c.side == 'B' ? ",bid," : ",trade,";
    text_ += std::to_string(c.level + 1);
    text_ += ',';
    text_ += FormatDouble(c.price);
    text_ += ',';
    text_ += FormatDouble(c.volume);
    text_ += ',';
    text_ += FormatDouble(c.orders);
    text_ += "\r\n";
}

bool BookRecording::Save(std::string* error) const {
    return WriteFileAtomically(file_, text_, error);
}

} // namespace velq
