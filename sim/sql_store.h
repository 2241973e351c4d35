#pragma once
// The reference database behind SQL lookups: a SQLite file in the data folder, created at
// first start from the seed script and the instrument universe, then queried read-only.
// Only a single SELECT that reads the store's own tables runs; anything else is refused.
#include "datapacket.h"
#include "universe.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace velq::sim {

struct SqlLimits {
    std::size_t max_rows = 100000;
    std::size_t max_bytes = 32u << 20; // formatted values of a result
    long long max_steps = 20'000'000;  // virtual-machine steps before a query is stopped
};

class SqlStore {
public:
    ~SqlStore();
    SqlStore(const SqlStore&) = delete;
    SqlStore& operator=(const SqlStore&) = delete;

    // Opens (creating or rebuilding when missing, damaged or made from another seed)
    // `folder`/velqsim.sqlite. nullptr + error on failure.
    static std::unique_ptr<SqlStore> Open(const std::filesystem::path& folder,
                                          const Universe& universe, std::uint64_t seed,
                                          std::string* error);

    struct Result {
        bool ok = false;
        std::string error; // when !ok: why the query was refused or failed
        PacketTable table;
    };
    Result Query(std::string_view sql, const SqlLimits& limits = {}) const;

    static const std::vector<std::string>& TableNames();
    const std::filesystem::path& file() const { return file_; }

private:
    SqlStore() = default;
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
};

// The schema and fixed reference rows (phases, field uses, field definitions).
std::string_view SeedScript();

} // namespace velq::sim
