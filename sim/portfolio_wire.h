#pragma once
// Readers of the portfolio commands a client sends ("ADD-PORTF-ACCT dom|NAME|comm|", ...) and
// the text of the records velqsim sends back. Plain functions on views; every field is checked
// before anything reaches the store, and a refusal says in Italian what was wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velq::sim {

struct PortfolioAccount {
    std::string name; // upper case, 1..20 bytes, no '|' or control bytes
    double commission = 0;
};

struct PortfolioMovement {
    std::int64_t number = 0; // the Id as a number
    std::string id;          // as the client wrote it
    std::string date;        // "yyyymmdd"
    char type = 'A';         // A, V, E, P
    std::string code;
    double price = 0;
    double quantity = 0;
    std::string description;
    std::string account;
    double commission = 0;
};

struct PortfolioDelete {
    std::string account;
    std::string id; // empty for an account
    std::int64_t number = -1;
};

// The arguments of a command (after the keyword and its blank): the domain and what follows.
// Either the parsed record or the refusal's text.
template <class T> using PortfolioParse = std::variant<T, std::string>;

struct PortfolioArgs {
    std::string_view domain;
    std::string_view rest; // after the domain's '|'
};
std::optional<PortfolioArgs> SplitPortfolioArgs(std::string_view args);

PortfolioParse<PortfolioAccount> ParseAccountRecord(std::string_view rest);
PortfolioParse<PortfolioMovement> ParseMovementRecord(std::string_view rest);
// "NAME|" (account) or "NAME|ID|" (movement, with_id).
PortfolioParse<PortfolioDelete> ParseDeleteRecord(std::string_view rest, bool with_id);

std::string AccountRecordText(const PortfolioAccount& account);
std::string MovementRecordText(const PortfolioMovement& movement);

} // namespace velq::sim
