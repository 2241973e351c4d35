/*
 * Appends one stamped line per call, opening the file each time and rotating it once it reaches
 * max_bytes_.
 */
#include "alerts/delivery_log.h"

#include <cstdio>
#include <system_error>

namespace velq {

bool DeliveryLog::Append(std::string_view stamp, std::string_view text) {
    if (file_.empty())
        return false;
    std::error_code ec;
    // A size error skips rotation and a failed rename is ignored, so the line still goes to the
    // current file.
    if (std::filesystem::file_size(file_, ec) >= max_bytes_ && !ec) {
        std::filesystem::rename(file_, file_.string() + ".1", ec);
    }
    std::string line(stamp);
    line.push_back(' ');
    for (const char c : text)
        line.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    line.push_back('\n');
    std::FILE* f = std::fopen(file_.c_str(), "ab");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace velq
