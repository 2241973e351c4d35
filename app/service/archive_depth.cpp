/*
 * Parses space-separated tokens from an answer line into the four chart history depths, each token
 * naming one depth by its first letter.
 */
#include "service/archive_depth.h"

#include "base/numbers.h"
#include "base/ascii.h"

#include <limits>

namespace velq {

void ApplyArcExtension(std::string_view line, ArchiveDepth& depth) {
    if (line.size() <= 14)
        return;
    // Everything up to and including byte 14 is skipped.
    std::string_view rest = line.substr(14);
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view token = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
        // Tokens of two bytes or fewer are skipped, including empty ones from doubled spaces.
        if (token.size() <= 2)
            continue;
        const char kind = AsciiUpper(token[0]);
        int* target = nullptr;
        int fallback = 0;
        switch (kind) {
        case 'D':
            target = &depth.D, fallback = 3653;
            break;
        case 'H':
            target = &depth.H, fallback = 60;
            break;
        case 'I':
            target = &depth.I, fallback = 7;
            break;
        case 'M':
            target = &depth.M, fallback = 20;
            break;
        default:
            continue;
        }
        // The byte after the letter is skipped. "h=90" sets H to 90; "h=x" or a negative number
        // sets H to 60; unknown letters change nothing.
        const auto n = ParseInt(token.substr(2));
        if (!n || *n < 0 || *n > std::numeric_limits<int>::max())
            *target = fallback;
        else
            *target = static_cast<int>(*n);
    }
}

} // namespace velq
