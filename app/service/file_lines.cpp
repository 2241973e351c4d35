/*
 * Splits FILE protocol lines into a FileLine whose name and data are views into the input line.
 * Also splits off an optional leading "{tag}". The prefixes are matched in exact case and tried in
 * the order Begin, Chunk, End, Error; any other line gives nullopt.
 */
#include "service/file_lines.h"

#include "base/ascii.h"
#include "base/numbers.h"

namespace velq {
namespace {

// Anything that is not an integer after trimming becomes -1, the value FileLine uses for "not a
// number".
std::int64_t NumberOr(std::string_view text) {
    const auto n = ParseInt(Trim(text));
    return n ? *n : -1;
}

// "name|number" -> name, number (the name is everything before the last bar).
void NameAndNumber(std::string_view rest, FileLine& out) {
    // The split is at the last bar, so "a|b|3" gives the name "a|b" and the number 3. With no bar
    // at all, the number stays -1.
    const std::size_t bar = rest.rfind('|');
    if (bar == std::string_view::npos) {
        out.name = rest;
        return;
    }
    out.name = rest.substr(0, bar);
    out.number = NumberOr(rest.substr(bar + 1));
}

} // namespace

std::optional<FileLine> ParseFileLine(std::string_view line) {
    FileLine out;
    if (StartsWith(line, "FILE-BEGIN ")) {
        out.kind = FileLineKind::Begin;
        NameAndNumber(line.substr(11), out);
        out.name = Trim(out.name);
        return out;
    }
    if (StartsWith(line, "FILE:")) {
        out.kind = FileLineKind::Chunk;
        const std::string_view rest = line.substr(5);
        // Chunk lines split at the first two bars instead. For example, "x|2|QUJD" gives name x,
        // index 2 and data QUJD, and any further bar stays inside the data.
        const std::size_t first = rest.find('|');
        if (first == std::string_view::npos) {
            out.name = rest;
            return out;
        }
        out.name = rest.substr(0, first);
        const std::string_view after = rest.substr(first + 1);
        const std::size_t second = after.find('|');
        out.number = NumberOr(after.substr(0, second));
        if (second != std::string_view::npos)
            out.data = after.substr(second + 1);
        return out;
    }
    if (StartsWith(line, "FILE-END ")) {
        out.kind = FileLineKind::End;
        // Unlike the Begin case, the End case does not trim the name.
        NameAndNumber(line.substr(9), out);
        return out;
    }
    // "FILE-ERROR" needs no blank after it; whatever follows is trimmed and kept as data.
    if (StartsWith(line, "FILE-ERROR")) {
        out.kind = FileLineKind::Error;
        out.data = Trim(line.substr(10));
        return out;
    }
    return std::nullopt;
}

std::optional<TaggedLine> SplitTag(std::string_view line) {
    if (line.empty() || line.front() != '{')
        return std::nullopt;
    // Only the first 256 bytes are searched, so the closing brace must be at index 255 or earlier.
    // For example, "{7} FILE:x" gives tag "{7}" and rest "FILE:x".
    const std::size_t close = line.substr(0, 256).find('}');
    if (close == std::string_view::npos)
        return std::nullopt;
    TaggedLine out;
    out.tag = line.substr(0, close + 1);
    out.rest = line.substr(close + 1);
    if (!out.rest.empty() && out.rest.front() == ' ')
        out.rest.remove_prefix(1);
    return out;
}

} // namespace velq
