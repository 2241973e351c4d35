#include "service/compressed_line.h"

#include "base/crc.h"
#include "unpacker/unpacker.h"

#include <climits>

namespace velq {

const char* ExpandStatusText(ExpandStatus status) {
    switch (status) {
    case ExpandStatus::Ok:
        return "ok";
    case ExpandStatus::TooLong:
        return "compressed line too long";
    case ExpandStatus::TooShort:
        return "compressed line too short";
    case ExpandStatus::BadChecksum:
        return "bad checksum";
    case ExpandStatus::BadEscape:
        return "??? (1)";
    case ExpandStatus::ExpandFailed:
        return "??? (2)";
    }
    return "?";
}

LineExpander::LineExpander()
    : state_(new unsigned char[UNPACKER_STATE_SIZE]), output_(new unsigned char[kOutputCapacity]) {}

LineExpander::~LineExpander() = default;

bool UnescapePayload(std::string_view payload, std::string& out) {
    out.clear();
    out.reserve(payload.size());
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= payload.size())
            return false;
        const char next = payload[++i];
        if (next == '1')
            out.push_back('\r');
        else if (next == '\\')
            out.push_back('\\');
        else
            return false;
    }
    return true;
}

ExpandStatus LineExpander::Expand(std::string_view line, std::string& out) {
    out.clear();
    if (line.size() > kMaxCompressedLine)
        return ExpandStatus::TooLong;
    std::string_view payload;
    if (line.front() == '#') {
        if (line.size() < 4)
            return ExpandStatus::TooShort;
        const auto lo = static_cast<unsigned char>(line[1]);
        const auto hi = static_cast<unsigned char>(line[2]);
        const std::uint16_t sent = static_cast<std::uint16_t>(lo | (hi << 8));
        payload = line.substr(3);
        if (Crc16Mcrf4xx(payload) != sent)
            return ExpandStatus::BadChecksum;
    } else {
        payload = line.substr(1);
    }
    if (!UnescapePayload(payload, unescaped_))
        return ExpandStatus::BadEscape;

    ExpandInit(state_.get());
    int produced = static_cast<int>(kOutputCapacity);
    const int ok =
        ExpandBuffer(state_.get(), reinterpret_cast<const unsigned char*>(unescaped_.data()),
                     static_cast<int>(unescaped_.size()), output_.get(), &produced);
    if (ok != 1 || produced < 0 || static_cast<std::size_t>(produced) > kOutputCapacity)
        return ExpandStatus::ExpandFailed;
    out.assign(reinterpret_cast<const char*>(output_.get()), static_cast<std::size_t>(produced));
    return ExpandStatus::Ok;
}

} // namespace velq
