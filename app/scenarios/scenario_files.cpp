/*
 * Reads scenario files, checks the ".scx" files of a folder at start, and copies factory files
 * into a user folder. ReadScenarioFile tries the XML ".scx" first and, failing that, the older
 * ".sce". It keeps the ".scx" error unless the older read succeeds. CheckScenarioFolder rewrites a
 * file only when escaping stray ampersands changed it and the result parses. SeedFolder copies
 * only when forced or when the target holds no picked file.
 */
#include "scenarios/scenario_files.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "scenarios/ampersand_check.h"
#include "scenarios/scenario_legacy.h"

#include <system_error>

namespace velq {
namespace fs = std::filesystem;

ScenarioRead ReadScenarioFile(const fs::path& scx) {
    ScenarioRead r;
    std::string text, why;
    std::error_code ec;
    // A missing ".scx" leaves the error empty, so either the ".sce" read or "file mancante"
    // decides the result.
    if (fs::exists(scx, ec)) {
        if (fs::file_size(scx, ec) > kMaxScenarioBytes)
            r.error = "file troppo grande";
        else if (!ReadWholeFile(scx, text, &why))
            r.error = why;
        else if (ParseScenarioXml(text, r.doc, &r.error)) {
            r.ok = true;
            r.path = scx;
            return r;
        }
    }
    fs::path sce = scx;
    sce.replace_extension(".sce");
    // The failure reasons of the ".sce" read go into why, not into r.error, so the reported error
    // stays the ".scx" one.
    if (fs::exists(sce, ec) && fs::file_size(sce, ec) <= kMaxScenarioBytes &&
        ReadWholeFile(sce, text, &why) && ReadLegacyScenario(text, r.doc, &why)) {
        r.ok = true;
        r.path = sce;
        // A successful ".sce" read clears any earlier ".scx" error.
        r.error.clear();
        return r;
    }
    if (r.error.empty())
        r.error = "file mancante";
    return r;
}

std::vector<std::string> CheckScenarioFolder(const fs::path& folder) {
    std::vector<std::string> invalid;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!it->is_regular_file(ec) || !EqualsNoCase(p.extension().string(), ".scx"))
            continue;
        std::string text, why;
        // If the size cannot be read, file_size returns the largest value, which is over the cap,
        // so the file is reported as invalid.
        if (fs::file_size(p, ec) > kMaxScenarioBytes || !ReadWholeFile(p, text, &why)) {
            invalid.push_back(p.stem().string());
            continue;
        }
        bool changed = false;
        const std::string checked = EscapeStrayAmpersands(text, &changed);
        ScenarioDoc doc;
        if (!ParseScenarioXml(checked, doc, &why)) {
            invalid.push_back(p.stem().string()); // reported and left as it is
            continue;
        }
        // Only a changed file is rewritten, atomically, so files that were already valid are never
        // written.
        if (changed)
            WriteFileAtomically(p, checked, &why);
    }
    return invalid;
}

int SeedFolder(const fs::path& from, const fs::path& to,
               const std::function<bool(const fs::path&)>& pick, bool force, std::string* error) {
    std::error_code ec;
    // Without force, any file in the target that pick accepts means the folder is already seeded,
    // and nothing is copied.
    if (!force) {
        for (fs::directory_iterator it(to, ec), end; !ec && it != end; it.increment(ec))
            if (pick(it->path()))
                return 0;
    }
    fs::create_directories(to, ec);
    int copied = 0;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !pick(it->path()))
            continue;
        std::string content, why;
        if (!ReadWholeFile(it->path(), content, &why) ||
            !WriteFileAtomically(to / it->path().filename(), content, &why)) {
            if (error != nullptr && error->empty())
                *error = why;
            continue;
        }
        ++copied;
    }
    return copied;
}

} // namespace velq
