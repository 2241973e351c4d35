#pragma once
// Seeding a user's folders from the program's own: the factory tables ("tabelle/*.tb?") and
// models ("modelli/*.*") are copied when the user has none yet, or always when restoring the
// factory state. Copies only add or overwrite; files the user made under other names stay.
#include <filesystem>
#include <string>

namespace velq {

struct SeedReport {
    int tables = 0; // files copied into "tabelle"
    int models = 0; // files copied into "modelli"
    bool ok = true;
    std::string error; // the first failure
};

SeedReport SeedUserTables(const std::filesystem::path& program_dir,
                          const std::filesystem::path& user_dir, bool restore = false);

} // namespace velq
