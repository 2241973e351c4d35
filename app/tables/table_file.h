#pragma once
// The table file (root VlQ2, UTF-8 XML): parsing, writing, and the file-level load and save.
// Parsing takes bytes and has no Qt types; a file that cannot be read is reported, never
// replaced by an empty table.
#include "tables/table_document.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace velq {

// Larger files are refused unread (a table of 100 000 rows stays well below this).
inline constexpr std::size_t kMaxTableFileBytes = 64u << 20;

// "La tabella "<name>" non ha un formato valido."
std::string InvalidTableMessage(std::string_view table_name);

// Parses the text of a VlQ2 file. False (document untouched) when the text is not well-formed
// XML or the root is not VlQ2. Elements may come in any order; unknown ones are ignored.
bool ParseTableXml(std::string_view text, TableDocument& doc, std::string* error = nullptr);

// The VlQ2 text of `doc`: `subsets` always, `instruments` only when the table has no subsets
// or has a market criterion, `topIndex` only when >= 0, `subsetupdate` only when set.
std::string WriteTableXml(const TableDocument& doc);

enum class TableLoadStatus { Loaded, Missing, Unreadable, Invalid };

struct TableLoadResult {
    TableLoadStatus status = TableLoadStatus::Missing;
    TableDocument doc;
    std::string error; // for the status line and the log
};

// Reads and parses a table file; the error text names the table (the file's stem).
TableLoadResult LoadTableFile(const std::filesystem::path& path);

// Writes the document atomically, creating the folder when needed.
bool SaveTableFile(const std::filesystem::path& path, const TableDocument& doc,
                   std::string* error = nullptr);

// The short date of the `subsetupdate` element ("dd/mm/yyyy"); also reads "dd/mm/yy" and
// "yyyy-mm-dd". 0 for anything else.
std::string FormatShortDate(double ole_day);
double ParseShortDate(std::string_view text);

} // namespace velq
