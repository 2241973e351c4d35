#pragma once
// Whole-file reads and atomic writes (temporary file in the same folder, fsync, rename).
#include <filesystem>
#include <string>
#include <string_view>

namespace velq {

// Writes `content` to a temporary sibling, flushes it to disk and renames it over `path`.
// On failure the previous file is untouched and the temporary is removed.
// keep_previous: the replaced file is kept as `path` + ".bak" (one generation).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string* error, bool keep_previous = false);

// Reads the whole file; false + error (with the OS reason) when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string* error);

} // namespace velq
