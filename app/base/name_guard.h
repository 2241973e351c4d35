#pragma once
// One guard for names that come from outside before they become a path, a protocol line,
// an SQL text or a URL.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

// A file or object name: 1..200 bytes; no '/', '\\', ':', '|', '*', '?', '"', '<', '>',
// no control bytes (< 0x20, 0x7F); not "." or ".."; no leading or trailing blank.
bool IsSafeName(std::string_view name);

// An instrument code as it travels in protocol lines: 1..64 bytes of printable ASCII
// other than blank, '|', ',', ';', '"', '\'', '<', '>', '\\', '{', '}'.
bool IsSafeCode(std::string_view code);

// A description (of an instrument, a movement) from outside made fit for a protocol field or a
// line of a file: "|" and control bytes (CR and LF among them) become blanks; trimmed.
std::string CleanDescription(std::string_view text);

// folder / name when IsSafeName(name); nullopt otherwise.
std::optional<std::filesystem::path> SafeChildPath(const std::filesystem::path& folder,
                                                   std::string_view name);

} // namespace velq
