/*
 * Builds protocol lines of a verb followed by comma-joined items, closing a line before an item
 * would pass max_line_; Item and Group feed Append, and Take hands over the lines and resets the
 * builder.
 */
#include "tables/code_lines.h"

namespace velq {

CodeLines::CodeLines(std::string verb, std::size_t max_line)
    : verb_(std::move(verb)), max_line_(max_line) {}

void CodeLines::Item(std::string_view item) {
    Append(item, 0);
}

void CodeLines::Group(char sign, const std::vector<std::string>& codes) {
    bool first = true;
    for (const std::string& code : codes) {
        if (first)
            Append(std::string(1, sign) + code, 0);
        else
            Append(code, sign);
        first = false;
    }
}

// `item` continues a group of `continuation_sign` (0: it carries its own sign, if any).
void CodeLines::Append(std::string_view item, char continuation_sign) {
    // Only a non-empty line is closed, so an item too long for any line still goes out, alone
    // after the verb.
    if (!line_.empty() && line_.size() + 1 + item.size() > max_line_) {
        lines_.push_back(std::move(line_));
        line_.clear();
    }
    if (line_.empty()) {
        line_ = verb_;
        if (continuation_sign != 0)
            line_ += continuation_sign;
    } else {
        line_ += ',';
    }
    line_ += item;
}

std::vector<std::string> CodeLines::Take() {
    if (!line_.empty())
        lines_.push_back(std::move(line_));
    line_.clear();
    std::vector<std::string> lines;
    lines.swap(lines_);
    return lines;
}

} // namespace velq
