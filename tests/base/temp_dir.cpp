/*
 * Makes a fresh, uniquely named folder under the system temp directory for a test, and deletes it
 * with everything inside when the object is destroyed.
 */
#include "temp_dir.h"

#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace velq::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velq-base-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the buffer in place, so afterwards the pattern holds the
    // created path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Every step reports into ec instead of throwing, so the cleanup never throws from the
    // destructor.
    std::error_code ec;
    // Read-only folders made by a test must become writable again to be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
        if (entry.is_directory(ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

} // namespace velq::test
