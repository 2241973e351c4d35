#pragma once
// The portfolios users keep on the service: accounts and movements per domain in their own
// SQLite file of the data folder (portfolio.sqlite), apart from the reference database, so a
// rebuild of that database never drops them and SQL lookups never reach them.
#include "portfolio_wire.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace velq::sim {

class PortfolioStore {
public:
    PortfolioStore() = default;
    ~PortfolioStore();
    PortfolioStore(const PortfolioStore&) = delete;
    PortfolioStore& operator=(const PortfolioStore&) = delete;

    bool Open(const std::filesystem::path& file, std::string* error);

    std::vector<PortfolioAccount> Accounts(const std::string& domain);
    // By account, date and number.
    std::vector<PortfolioMovement> Movements(const std::string& domain);

    // Each returns the refusal's text, or nullopt when done.
    std::optional<std::string> AddAccount(const std::string& domain, const PortfolioAccount& a);
    // The account and its movements, in one transaction.
    std::optional<std::string> DeleteAccount(const std::string& domain, const std::string& name);
    std::optional<std::string> AddMovement(const std::string& domain, const PortfolioMovement& m);
    std::optional<std::string> DeleteMovement(const std::string& domain, const std::string& account,
                                              std::int64_t number);

    // A domain's demo portfolio, once: never again after its user changed or emptied it.
    bool SeedOnce(const std::string& domain, const PortfolioAccount& account,
                  const std::vector<PortfolioMovement>& movements);
    // "accounts=N movements=M crc=C" of a domain (CRC-32 of its list lines in order).
    std::string Describe(const std::string& domain);

private:
    bool Exec(const char* sql);
    sqlite3* db_ = nullptr;
};

} // namespace velq::sim
