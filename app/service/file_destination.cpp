/*
 * Maps a name received from the service to a path under a base folder, then checks after the
 * folders exist that the resolved path still stays inside that base. FileDestination works on text
 * alone: a name starting with a backslash is split into components, each checked by IsSafeName;
 * any other name goes to the base or its cache subfolder. PrepareDestination runs just before a
 * write.
 */
#include "service/file_destination.h"

#include "base/ascii.h"
#include "base/name_guard.h"

#include <system_error>

namespace velq {
namespace fs = std::filesystem;

namespace {

// Sets `why` only when the caller passed one, and returns nullopt so callers can return its result
// directly.
std::optional<fs::path> Refuse(std::string* why, std::string text) {
    if (why != nullptr)
        *why = std::move(text);
    return std::nullopt;
}

// Compares component by component. For example, base /w with path /w/cache gives true, but with
// /wx gives false, since "w" and "wx" are different components.
bool Inside(const fs::path& base, const fs::path& path) {
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end(); ++b, ++p) {
        if (b->empty())
            continue; // a trailing separator of the base
        if (p == path.end() || *b != *p)
            return false;
    }
    return true;
}

} // namespace

std::optional<fs::path> FileDestination(const fs::path& base, std::string_view name,
                                        std::string* why) {
    const std::string shown(name);
    // For example, "\a\b.chd" gives the parts "a" and "b.chd" and so base/a/b.chd. An empty part,
    // from doubled or trailing backslashes, is handed to IsSafeName like any other part.
    if (!name.empty() && name.front() == '\\') {
        fs::path out = base;
        std::string_view rest = name.substr(1);
        while (true) {
            const std::size_t sep = rest.find('\\');
            const std::string_view part = rest.substr(0, sep);
            if (!IsSafeName(part))
                return Refuse(why, "nome di file rifiutato: " + shown);
            out /= std::string(part);
            if (sep == std::string_view::npos)
                break;
            rest = rest.substr(sep + 1);
        }
        return out;
    }
    if (!IsSafeName(name))
        return Refuse(why, "nome di file rifiutato: " + shown);
    // The known names match in any case, but the path uses the spelling listed here, so "ABI.TXT"
    // lands at base/abi.txt.
    for (const char* known : {"profondita.html", "Quadrante7.xml", "Profilo.html", "abi.txt"})
        if (EqualsNoCase(name, known))
            return base / known;
    return base / "cache" / shown;
}

bool PrepareDestination(const fs::path& base, const fs::path& path, std::string* why) {
    std::error_code ec;
    // Folders are created before the containment check and are not removed if that check later
    // fails.
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        if (why != nullptr)
            *why = "cartella non creata: " + path.parent_path().string() + " (" + ec.message() + ")";
        return false;
    }
    // weakly_canonical resolves links in the part of each path that exists. An error in either
    // call refuses the destination.
    const fs::path real_base = fs::weakly_canonical(base, ec);
    const fs::path real_parent = ec ? fs::path() : fs::weakly_canonical(path.parent_path(), ec);
    // A link in place of the file itself would be replaced by the rename, never followed.
    if (ec || !Inside(real_base, real_parent)) {
        if (why != nullptr)
            *why = "destinazione fuori dalla cartella: " + path.string();
        return false;
    }
    return true;
}

} // namespace velq
