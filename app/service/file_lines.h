#pragma once
// The FILE family of service lines, parsed without Qt and without touching any file:
//   "FILE-BEGIN name|chunks", "FILE:name|index|data", "FILE-END name|count", "FILE-ERROR text",
// optionally behind a request tag "{...}" (and, after a tag, one blank).
// Views point into the line and are valid as long as it is.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velq {

enum class FileLineKind { Begin, Chunk, End, Error };

struct FileLine {
    FileLineKind kind = FileLineKind::Error;
    std::string_view name;    // Begin, Chunk, End (Begin's is trimmed)
    std::int64_t number = -1; // Begin: chunks; Chunk: index; End: count; -1 when not a number
    std::string_view data;    // Chunk: the Base64 text; Error: the trimmed text
};

// The line with a FILE prefix (exact case), or nullopt.
std::optional<FileLine> ParseFileLine(std::string_view line);

struct TaggedLine {
    std::string_view tag;  // "{...}" with both braces
    std::string_view rest; // after the tag and one optional blank
};
// Splits "{tag}rest"; nullopt when the line does not start with "{" or has no "}" within
// the first 256 bytes.
std::optional<TaggedLine> SplitTag(std::string_view line);

} // namespace velq
