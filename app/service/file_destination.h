#pragma once
// Where a received file goes under its base folder (the work folder for untagged files, the
// user's folder for tagged answers). Names come from the service, so every component passes
// the name guard and the result, links resolved, stays inside the base folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

// "\a\b.chd" -> base/a/b.chd; "profondita.html", "Quadrante7.xml", "Profilo.html" (any case)
// -> base/<that name, in this spelling>; "abi.txt" (any case) -> base/abi.txt; anything else ->
// base/cache/<name>. Nullopt (and `why`) for a name that would leave the folder or is unfit
// for a file name. Creates no folder.
std::optional<std::filesystem::path> FileDestination(const std::filesystem::path& base,
                                                     std::string_view name, std::string* why);

// Creates the folders up to `path` and checks, with links resolved, that `path` still lies
// inside `base`; false (and `why`) otherwise.
bool PrepareDestination(const std::filesystem::path& base, const std::filesystem::path& path,
                        std::string* why);

} // namespace velq
