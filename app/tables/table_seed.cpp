/*
 * Copies the program's factory tables and models into the user's folders, one folder at a time.
 * Each user folder is first checked with the source's own filter: any match there skips that
 * folder, unless restoring. Each file is read whole and written atomically; a failure is recorded
 * in the shared report and the remaining files are still copied.
 */
#include "tables/table_seed.h"

#include "base/ascii.h"
#include "base/atomic_file.h"

#include <system_error>
#include <vector>

namespace velq {

namespace {

namespace fs = std::filesystem;

// "*.tb?": an extension of three characters starting with "tb".
bool IsTableFile(const fs::path& p) {
    // The extension includes its dot, so "a.tbx" gives ".tbx" (4 characters, kept) and "a.tb"
    // gives ".tb" (3, dropped).
    const std::string ext = p.extension().string();
    return ext.size() == 4 && StartsWithNoCase(ext, ".tb");
}

bool HasDot(const fs::path& p) {
    return p.filename().string().find('.') != std::string::npos;
}

std::vector<fs::path> Matching(const fs::path& folder, bool (*match)(const fs::path&)) {
    std::vector<fs::path> out;
    std::error_code ec;
    // An error opening or advancing the listing ends it with what was gathered so far; a missing
    // folder thus yields an empty list, so a user folder not yet created never blocks the copy.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && match(it->path()))
            out.push_back(it->path());
    }
    return out;
}

int CopyAll(const fs::path& from, const fs::path& to, bool (*match)(const fs::path&), bool restore,
            SeedReport& report) {
    if (!restore && !Matching(to, match).empty())
        return 0;
    std::error_code ec;
    fs::create_directories(to, ec);
    int copied = 0;
    for (const fs::path& source : Matching(from, match)) {
        std::string content, error;
        // Written atomically: a half-copied table must never look like a user's table.
        if (!ReadWholeFile(source, content, &error) ||
            !WriteFileAtomically(to / source.filename(), content, &error)) {
            // Only the first failure's text is kept, across both folders, since the same report is
            // passed to both calls.
            if (report.ok)
                report.error = source.filename().string() + ": " + error;
            report.ok = false;
            continue;
        }
        ++copied;
    }
    return copied;
}

} // namespace

SeedReport SeedUserTables(const fs::path& program_dir, const fs::path& user_dir, bool restore) {
    SeedReport report;
    report.tables =
        CopyAll(program_dir / "tabelle", user_dir / "tabelle", IsTableFile, restore, report);
    report.models = CopyAll(program_dir / "modelli", user_dir / "modelli", HasDot, restore, report);
    return report;
}

} // namespace velq
