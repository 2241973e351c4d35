#pragma once
// Lines that carry lists of instrument codes ("AS-*,+1_A,1_B", "XS+1_A,1_B"): a verb, then
// items joined by ",". The service reads lines of bounded length, so a long list is split
// over several lines; a group's sign ("-" removals, "+" additions) is repeated on the first
// code of each line it continues on, so every line reads on its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// The longest line the service is sent with codes, its line ending excluded.
inline constexpr std::size_t kMaxCodeLine = 8190;

class CodeLines {
public:
    explicit CodeLines(std::string verb, std::size_t max_line = kMaxCodeLine);

    // An item that stands alone, such as "-*" (drop the whole set).
    void Item(std::string_view item);
    // Codes with one sign; the sign goes before the group's first code on each line.
    void Group(char sign, const std::vector<std::string>& codes);
    // The lines built so far, in order; the builder starts over.
    std::vector<std::string> Take();

private:
    void Append(std::string_view item, char continuation_sign);

    std::string verb_;
    std::size_t max_line_;
    std::string line_;
    std::vector<std::string> lines_;
};

} // namespace velq
