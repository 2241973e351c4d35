/*
 * Implements ObjectStore on the user's "scenari" and "tabelle" folders. Info(kind) maps each name
 * to a file, and every callback is answered before the call returns. Names scans a folder,
 * PercorsoLocale builds paths, and Elimina and Rinomina act on those paths. PreparaCartelleUtente
 * copies the program's factory files into the user folder and then checks the scenarios. A name
 * refused by IsSafeName is neither listed nor given a path.
 */
#include "scenarios/local_object_store.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "scenarios/scenario_files.h"

#include <algorithm>
#include <system_error>

namespace velq {
namespace fs = std::filesystem;

const ObjectKindInfo& Info(ObjectKind kind) {
    static const ObjectKindInfo kScenario{"scenario", ".scx", "scenari", "Scenari.list"};
    static const ObjectKindInfo kTable{"watchlist", ".tbx", "tabelle", "Tabelle.list"};
    // Any kind other than Scenario gets the table info.
    return kind == ObjectKind::Scenario ? kScenario : kTable;
}

namespace {

bool HasExtension(const fs::path& p, std::string_view prefix3) {
    const std::string ext = p.extension().string();
    // The extension must be exactly four characters and start with the prefix. With ".sc", ".scx",
    // ".sce" and ".SCX" match, but ".sc" and ".scxx" do not.
    return ext.size() == 4 && StartsWithNoCase(ext, prefix3);
}

} // namespace

LocalObjectStore::LocalObjectStore(fs::path user_dir, fs::path prog_dir)
    : user_dir_(std::move(user_dir)), prog_dir_(std::move(prog_dir)) {}

std::vector<std::string> LocalObjectStore::Names(ObjectKind kind) const {
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path folder = user_dir_ / Info(kind).folder;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string ext = p.extension().string();
        // Scenarios include the older ".sce" files, listed under the same stem as ".scx" files.
        const bool ours = kind == ObjectKind::Scenario
                              ? EqualsNoCase(ext, ".scx") || EqualsNoCase(ext, ".sce")
                              : EqualsNoCase(ext, ".tbx");
        if (!ours || !IsSafeName(p.stem().string()))
            continue;
        const std::string stem = p.stem().string();
        // Duplicates are removed without regard to case, keeping the first spelling met. For
        // example, "Alfa.scx" and "alfa.sce" give one entry.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return EqualsNoCase(n, stem); }))
            names.push_back(stem);
    }
    // Every kind is sorted here, so in local mode this sort is also the store's order for
    // scenarios.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });
    return names;
}

void LocalObjectStore::Lista(ObjectKind kind, ListDone done) {
    done(Names(kind));
}

std::optional<fs::path> LocalObjectStore::PercorsoLocale(ObjectKind kind, const std::string& name) {
    if (!IsSafeName(name))
        return std::nullopt;
    // The path always carries the kind's main extension, so a scenario that exists only as ".sce"
    // still gets its ".scx" path.
    return user_dir_ / Info(kind).folder / (name + Info(kind).extension);
}

void LocalObjectStore::Percorso(ObjectKind kind, const std::string& name, PathDone done) {
    done(PercorsoLocale(kind, name));
}

bool LocalObjectStore::Elimina(ObjectKind kind, const std::string& name) {
    const auto path = PercorsoLocale(kind, name);
    if (!path)
        return false;
    std::error_code ec;
    // The result is true when either file was removed. A scenario held only as ".sce" therefore
    // still counts as deleted.
    bool removed = fs::remove(*path, ec) && !ec;
    if (kind == ObjectKind::Scenario) {
        fs::path sce = *path;
        sce.replace_extension(".sce");
        // fs::remove is evaluated before the || operator, so the ".sce" removal is always
        // attempted.
        removed = (fs::remove(sce, ec) && !ec) || removed;
    }
    return removed;
}

bool LocalObjectStore::Rinomina(ObjectKind kind, const std::string& from, const std::string& to) {
    const auto source = PercorsoLocale(kind, from);
    const auto target = PercorsoLocale(kind, to);
    if (!source || !target)
        return false;
    std::error_code ec;
    // A change of letter case only renames the same file; another file of that name is kept.
    if (fs::exists(*target, ec) && !fs::equivalent(*source, *target, ec))
        return false;
    fs::rename(*source, *target, ec);
    return !ec;
}

std::vector<std::string> LocalObjectStore::PreparaCartelleUtente(bool restore) {
    std::vector<std::string> messages;
    std::string error;
    // restore is passed as force: without it, a user folder already holding any matching file is
    // left as it is.
    SeedFolder(prog_dir_ / "scenari", user_dir_ / "scenari",
               [](const fs::path& p) { return HasExtension(p, ".sc"); }, restore, &error);
    SeedFolder(prog_dir_ / "grafici", user_dir_ / "grafici",
               [](const fs::path& p) {
                   return EqualsNoCase(p.extension().string(), ".chd") ||
                          EqualsNoCase(p.extension().string(), ".dat");
               },
               restore, &error);
    if (!error.empty())
        messages.push_back("copia dei file di fabbrica: " + error);
    // This runs after seeding, so copied factory scenarios are checked too.
    for (const std::string& bad : CheckScenarioFolder(user_dir_ / "scenari"))
        messages.push_back("Il file " + bad + " non è un file di scenario valido");
    return messages;
}

} // namespace velq
