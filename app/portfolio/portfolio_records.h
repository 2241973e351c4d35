#pragma once
// The portfolio's two records (an account and a movement), their text form on the wire and
// the values derived from a movement. Plain C++: texts are cp1252 bytes, dates OLE days.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velq {

// Longest account name, in bytes.
inline constexpr std::size_t kMaxAccountName = 20;
// Data of a movement whose date could not be read: shown as "?" and sorted first.
inline constexpr double kUnknownDate = 0;

struct TPortafAcct {
    std::string Nome;
    double Commissioni = 0; // default commission percentage of the account's movements
    bool operator==(const TPortafAcct&) const = default;
};

struct TPortafMov {
    std::string Id;  // ten digits with leading zeros, unique within the account
    double Data = kUnknownDate; // OLE date (time of day kept when the service sent one)
    char Tipo = 'A'; // 'A' buy, 'V' sell, 'E' deposit, 'P' withdrawal
    std::string Titolo;
    double Prezzo = 0; // unit price; the amount of a deposit or a withdrawal
    double Quantita = 0;
    std::string Descrizione;
    std::string Conto;
    double Commissione = 0; // percentage of price x quantity
    bool operator==(const TPortafMov&) const = default;
};

// Numbers of the text form: "." or "," as decimal separator; empty, invalid or non-finite
// text reads as 0.
double ReadPortfolioNumber(std::string_view text);
// "yyyymmdd" optionally followed by "hhnnss": years 1980-2107; a time out of range is dropped.
// nullopt when the date part is not a valid date.
std::optional<double> ReadPortfolioDate(std::string_view text);
// "yyyymmdd"; "?" for an unknown date.
std::string PortfolioDateText(double data);
// The Id of movement number `n` ("%.10d").
std::string MovementId(std::int64_t n);
// The Id as a number; -1 when it is not one.
std::int64_t MovementNumber(std::string_view id);

// Why a record text was not read (nullptr when it was).
struct RecordProblem {
    const char* what = nullptr;
};

// "Nome|Commissioni|". nullopt (with the reason) when the name is missing.
std::optional<TPortafAcct> ParseAccount(std::string_view text, RecordProblem* problem = nullptr);
// "Id|Data|Tipo|Titolo|Prezzo|Quantita|Descrizione|Conto|Commissione|". A date that cannot be
// read is kept as kUnknownDate and reported in `problem` while the record is still returned.
std::optional<TPortafMov> ParseMovement(std::string_view text, RecordProblem* problem = nullptr);
std::string AccountText(const TPortafAcct& account);
std::string MovementText(const TPortafMov& movement);

// Guards for what goes out in a command line. An account name is trimmed and upper-cased;
// nullopt when it is empty, longer than kMaxAccountName or holds "|" or control bytes.
std::optional<std::string> NormaliseAccountName(std::string_view name);
// True when the movement can be written as one well-formed command line.
bool IsSendableMovement(const TPortafMov& movement);

// +1 for sells and deposits, -1 for buys and withdrawals, 0 otherwise.
int Segno(const TPortafMov& movement);
// Money moved, commission included: buys cost more, sells bring less.
double Importo(const TPortafMov& movement);
// "Acquisto", "Vendita", "Versamento", "Prelievo", else the letter itself.
std::string TipoName(char tipo);
bool IsTrade(const TPortafMov& movement); // a buy or a sell

} // namespace velq
