#pragma once
// Scenario files on disk: reading (".scx" first, then the older ".sce" of the same name),
// atomic writing, the check of the scenario folder at start, and copying the program's own
// scenarios and charts into the user's folders.
#include "scenarios/scenario_doc.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velq {

struct ScenarioRead {
    bool ok = false;
    ScenarioDoc doc;
    std::filesystem::path path; // the file read
    std::string error;
};

// `scx`: ".../name.scx". The ".scx" when it exists and is valid, else the ".sce".
ScenarioRead ReadScenarioFile(const std::filesystem::path& scx);

// "*.scx" of `folder`: stray ampersands escaped and saved back (valid documents only); returns
// the names of invalid files.
std::vector<std::string> CheckScenarioFolder(const std::filesystem::path& folder);

// Copies the files of `from` accepted by `pick` into `to` (created when missing), overwriting
// same-named ones; only when `force` or `to` holds none of them. Returns the count copied.
int SeedFolder(const std::filesystem::path& from, const std::filesystem::path& to,
               const std::function<bool(const std::filesystem::path&)>& pick, bool force,
               std::string* error);

} // namespace velq
