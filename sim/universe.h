#pragma once
// The simulated instrument universe: markets, instruments with invented names and valid
// ISINs, issuers, market groups and baskets. Built deterministically from the seed.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velq::sim {

enum class AssetKind { Equity, Etf, Bond, Future, Index };

struct Exchange {
    std::string prefix;    // two characters that start every code of the market
    std::string name;      // e.g. "Azioni Velq"
    std::string type_code; // market type (TipoMercato)
    AssetKind kind = AssetKind::Equity;
    char level_kind = 'B'; // sent in the zL field
};

struct Instrument {
    std::string code; // prefix + "_" + symbol, upper case
    std::string symbol;
    std::string name;
    std::string isin;
    std::size_t market = 0; // index into Universe::markets
    AssetKind kind = AssetKind::Equity;
    std::string group;       // market group (GruppoMerc)
    std::string segment;     // Segmento
    std::string nature;      // Natura
    std::string issuer;      // issuer code
    std::string expiry;      // "yyyy-mm-dd" for bonds and futures, else empty
    std::string ndg;         // registry number of equities, else empty
    double base_price = 10;  // long-run level of the price path
    double daily_vol = 0.02; // daily volatility (log)
    double tick = 0.001;
    int decimals = 4;
    bool has_volume = true;
    std::int64_t lot = 100;
};

struct NamedCode {
    std::string list; // TipoMercato, GruppoMerc, Segmento, Natura
    std::string code;
    std::string name;
};

struct Basket {
    std::string name;
    std::vector<std::size_t> members; // instrument indexes
};

struct Universe {
    std::vector<Exchange> markets;
    std::vector<Instrument> instruments;
    std::vector<std::pair<std::string, std::string>> issuers; // code, name
    std::vector<NamedCode> groups;
    std::vector<Basket> baskets;

    // Index of a code (compared without regard to ASCII case); -1 when unknown.
    int Find(std::string_view code) const;

private:
    friend Universe BuildUniverse(std::uint64_t seed);
    std::map<std::string, int> index_; // upper-case code -> index
};

Universe BuildUniverse(std::uint64_t seed);

// ISIN check digit of the first 11 characters (letters count as 10..35). '?' when the text is
// not 11 characters of digits and upper-case letters.
char IsinCheckDigit(std::string_view first11);
bool IsValidIsin(std::string_view isin);

// Deterministic 64-bit mixing (splitmix64 finaliser).
std::uint64_t Mix64(std::uint64_t x);

} // namespace velq::sim
