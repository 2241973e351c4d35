#pragma once
// The two older table formats: the XML of root VlQ1 (rows and baskets as raw text blocks) and
// the line-oriented ".tbl". Both are converted forward; the original stays in place until the
// new file has been written safely.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

enum class UpgradeStatus { NotVlq1, Upgraded, Invalid };

struct UpgradeResult {
    UpgradeStatus status = UpgradeStatus::NotVlq1;
    std::string text;                  // the VlQ2 document when Upgraded
    std::string error;                 // when Invalid
    std::vector<std::string> warnings; // basket lines skipped
};

// VlQ1 text (cp1252 bytes) -> VlQ2 text. `table_name` names the table in messages.
// Any root other than VlQ1 gives NotVlq1.
UpgradeResult UpgradeVlq1Text(std::string_view text, std::string_view table_name);

struct TblConversion {
    bool complete = false; // every stage read its lines
    std::string text;      // the VlQ1 text, also when incomplete
    std::string error;
};

// ".tbl" lines -> VlQ1 text.
TblConversion ConvertTblText(std::string_view text, std::string_view table_name);

struct FileConversion {
    bool ok = false;
    bool changed = false; // a file was written
    std::string message;  // for the status line (a warning when ok)
};

// Converts a VlQ1 file to VlQ2 in place (atomic write, previous version kept as ".bak").
// Files with another root are left untouched and count as ok.
FileConversion AggiornaFormatoTabella(const std::filesystem::path& tbx_path);

// Converts "<name>.tbl" to "<name>.tbx" (VlQ1) and removes the ".tbl" once the new file is
// written. A failed conversion writes nothing and renames the ".tbl" to ".tbl.bad", so it is
// kept but not retried at every start; an existing ".tbx" is never overwritten.
FileConversion ConvertiTbl(const std::filesystem::path& tbl_path);

struct FolderUpgradeReport {
    int converted = 0; // .tbl files converted
    int upgraded = 0;  // VlQ1 files rewritten as VlQ2
    std::vector<std::string> errors;
};

// The pass over the tables folder at start: every ".tbl", then every ".tbx" (name order).
FolderUpgradeReport UpgradeTableFolder(const std::filesystem::path& folder);

} // namespace velq
