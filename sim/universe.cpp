/*
 * Builds the simulated instrument universe from a seed and supplies the ISIN and lookup helpers it
 * needs. BuildUniverse takes every random choice from one counter-based Rng, so a seed always
 * yields the same markets, instruments, issuers, groups and baskets as long as the order of draws
 * stays the same. Instruments are appended through one lambda that also fills the upper-case code
 * index read by Universe::Find. Symbols pass through a shared set that numbers collisions. IsinFor
 * makes each ISIN from a country code and a number, and IsinCheckDigit supplies the twelfth
 * character.
 */
#include "universe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace velq::sim {

std::uint64_t Mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

char IsinCheckDigit(std::string_view first11) {
    if (first11.size() != 11)
        return '?';
    std::string digits;
    for (const char c : first11) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c >= 'A' && c <= 'Z')
            digits += std::to_string(c - 'A' + 10);
        else
            return '?';
    }
    // Luhn over the digit string, doubling from the rightmost digit (the check digit follows).
    int sum = 0;
    // Starts true because the rightmost digit here sits just left of the check digit, so it is the
    // first to be doubled; doubling 7 gives 14, which is reduced to 5.
    bool twice = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (twice) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        twice = !twice;
    }
    // Rounds the sum up to the next multiple of ten: a sum of 37 gives '3', and a sum of 40 gives
    // '0' through the outer % 10.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool IsValidIsin(std::string_view isin) {
    // Only the two country letters are tested here; the remaining characters are left to
    // IsinCheckDigit, which yields '?' for anything but digits and upper-case letters.
    if (isin.size() != 12 || !std::isupper(static_cast<unsigned char>(isin[0])) ||
        !std::isupper(static_cast<unsigned char>(isin[1])))
        return false;
    return IsinCheckDigit(isin.substr(0, 11)) == isin[11];
}

int Universe::Find(std::string_view code) const {
    // Upper-cases a copy so that lookups match the keys add() stores through Upper.
    std::string key(code);
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = index_.find(key);
    return it == index_.end() ? -1 : it->second;
}

namespace {

// Counter-based generator: each draw mixes the current counter and then increments it, so a value
// depends only on the seed and on how many draws came before.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() { return Mix64(state_++); }
    // n must be positive; the result lies in 0..n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // Keeps the 53 high bits and scales them so the result lies in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }

private:
    std::uint64_t state_;
};

constexpr const char* kSyllables[] = {"al", "ver", "mon", "ta",  "ri",  "co",  "lu",  "na", "bel",
                                      "sa", "dor", "mi",  "fer", "ga",  "len", "te",  "vi", "ro",
                                      "pa", "nel", "cor", "si",  "bra", "do",  "mar", "li"};

// Joins `syllables` random entries and capitalizes the first letter; syllables must be at least 1
// because w[0] is written. For example, "bel" + "sa" gives "Belsa".
std::string InventWord(Rng& rng, int syllables) {
    std::string w;
    for (int i = 0; i < syllables; ++i)
        w += kSyllables[rng.Below(static_cast<int>(std::size(kSyllables)))];
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return w;
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct SectorDef {
    const char* group;
    const char* name;
    const char* pattern; // %s = invented word
};

constexpr SectorDef kEquitySectors[] = {
    {"BAN", "Banche", "Banca %s"},        {"ASS", "Assicurazioni", "%s Assicurazioni"},
    {"IND", "Industria", "%s Industrie"}, {"ENE", "Energia", "%s Energia"},
    {"TEC", "Tecnologia", "%s Tech"},     {"TEL", "Telecomunicazioni", "%s Telecom"},
    {"SAL", "Salute", "%s Farmaceutici"}, {"CON", "Beni di consumo", "%s Alimentare"},
};

// Only the first "%s" is replaced; a pattern without one comes back unchanged.
std::string Format(const char* pattern, const std::string& word) {
    std::string s = pattern;
    const auto pos = s.find("%s");
    if (pos != std::string::npos)
        s.replace(pos, 2, word);
    return s;
}

// Cuts number to nine digits and zero-pads it, so a two-letter country gives the 11 characters
// IsinCheckDigit needs: IsinFor("IT", 5000123) builds "IT005000123" and appends its check digit.
std::string IsinFor(const std::string& country, std::uint64_t number) {
    std::string body = std::to_string(number % 1000000000ull);
    while (body.size() < 9)
        body.insert(body.begin(), '0');
    std::string first = country + body;
    return first + IsinCheckDigit(first);
}

std::string ExpiryDate(int year, int month, int day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

} // namespace

// Adding, removing or reordering any rng draw below changes every instrument generated after it
// for the same seed. Positions in u.markets are the Instrument::market values used below (0 for
// main equities through 6 for indexes), so the list must keep this order.
Universe BuildUniverse(std::uint64_t seed) {
    Universe u;
    Rng rng(Mix64(seed ^ 0x5EEDull));
    u.markets = {
        {"11", "Azioni Velq", "MTA", AssetKind::Equity, 'B'},
        {"26", "Azioni Velq TAH", "TAH", AssetKind::Equity, 'B'},
        {"27", "ETF Velq", "ETF", AssetKind::Etf, 'B'},
        {"12", "Titoli di Stato", "MOT", AssetKind::Bond, 'B'},
        {"17", "Obbligazioni Corporate", "EXT", AssetKind::Bond, 'B'},
        {"FC", "Futures Velq", "IDEM", AssetKind::Future, 'F'},
        {"90", "Indici Velq", "IDX", AssetKind::Index, 'B'},
    };
    for (const Exchange& m : u.markets)
        u.groups.push_back({"TipoMercato", m.type_code, m.name});
    for (const SectorDef& s : kEquitySectors)
        u.groups.push_back({"GruppoMerc", s.group, s.name});
    const std::vector<NamedCode> fixed_groups = {
        {"GruppoMerc", "ETFA", "ETF azionari"},
        {"GruppoMerc", "ETFO", "ETF obbligazionari"},
        {"GruppoMerc", "BTP", "Buoni poliennali"},
        {"GruppoMerc", "BOT", "Buoni ordinari"},
        {"GruppoMerc", "CORP", "Societari"},
        {"GruppoMerc", "FIDX", "Futures su indici"},
        {"GruppoMerc", "IDX", "Indici"},
        {"Segmento", "BLUE", "Blue chip"},
        {"Segmento", "STAR", "Star"},
        {"Segmento", "STD", "Standard"},
        {"Natura", "0101", "Azione ordinaria"},
        {"Natura", "0102", "Azione di risparmio"},
        {"Natura", "0301", "ETF"},
        {"Natura", "1201", "Titolo di Stato"},
        {"Natura", "1202", "Obbligazione"},
        {"Natura", "1601", "Future su indice"},
        {"Natura", "0901", "Indice"},
    };
    u.groups.insert(u.groups.end(), fixed_groups.begin(), fixed_groups.end());

    std::set<std::string> used_symbols;
    // Truncates to max_length and upper-cases. On a collision it keeps the first four characters
    // and appends 2, 3, ... until the symbol is free, so a second "BELSA" becomes "BELS2". One set
    // is shared by all markets.
    auto unique_symbol = [&](std::string base, std::size_t max_length = 8) {
        base = Upper(base.substr(0, std::min(base.size(), max_length)));
        std::string s = base;
        for (int n = 2; used_symbols.count(s) != 0; ++n)
            s = base.substr(0, 4) + std::to_string(n);
        used_symbols.insert(s);
        return s;
    };
    // The code is the market prefix, '_' and the symbol (e.g. "11_BELSA"); the index stores the
    // position the instrument is about to take.
    auto add = [&](Instrument inst) {
        inst.code = u.markets[inst.market].prefix + "_" + inst.symbol;
        u.index_[Upper(inst.code)] = static_cast<int>(u.instruments.size());
        u.instruments.push_back(std::move(inst));
    };

    // Equities of the main market; the first 30 also trade after hours.
    std::vector<std::size_t> equities;
    // Sectors repeat every eight, so each gets 15 of the 120. The first 40 are BLUE; among the
    // rest, multiples of three are STAR. i = 16, 33, ... get nature "0102".
    for (int i = 0; i < 120; ++i) {
        const SectorDef& sector = kEquitySectors[i % std::size(kEquitySectors)];
        const std::string word = InventWord(rng, 2 + rng.Below(2));
        Instrument inst;
        inst.market = 0;
        inst.kind = AssetKind::Equity;
        inst.symbol = unique_symbol(word, 5);
        inst.name = Format(sector.pattern, word);
        inst.group = sector.group;
        inst.segment = i < 40 ? "BLUE" : (i % 3 == 0 ? "STAR" : "STD");
        inst.nature = i % 17 == 16 ? "0102" : "0101";
        inst.issuer = "E" + std::to_string(1000 + i);
        u.issuers.emplace_back(inst.issuer, inst.name);
        inst.isin = IsinFor("IT", 5000000ull + rng.Next() % 4000000ull);
        inst.ndg = std::to_string(100000 + (rng.Next() % 900000));
        // Drawn uniformly in log space between 0.6 and 80; tick and lot follow the price band,
        // e.g. 0.8 gets tick 0.0001 and lot 1000, and 25 gets tick 0.005 and lot 100.
        inst.base_price = std::exp(rng.Between(std::log(0.6), std::log(80.0)));
        inst.daily_vol = rng.Between(0.012, 0.028);
        inst.tick = inst.base_price < 1 ? 0.0001 : (inst.base_price < 10 ? 0.001 : 0.005);
        inst.decimals = 4;
        inst.lot = inst.base_price < 5 ? 1000 : 100;
        equities.push_back(u.instruments.size());
        add(inst);
    }
    // After-hours copies of the first 30 equities keep symbol, ISIN and issuer; only the market,
    // and with it the code prefix "26_", differs. No draws happen here.
    for (int i = 0; i < 30; ++i) {
        Instrument inst = u.instruments[equities[static_cast<std::size_t>(i)]];
        inst.market = 1;
        add(inst);
    }
    for (int i = 0; i < 40; ++i) {
        const std::string word = InventWord(rng, 2);
        Instrument inst;
        inst.market = 2;
        inst.kind = AssetKind::Etf;
        // Every fourth ETF (i = 3, 7, ...) is a bond ETF, 10 of 40; ISIN countries alternate
        // between IE and LU.
        const bool bond_etf = i % 4 == 3;
        inst.symbol = unique_symbol("X" + word);
        inst.name = std::string(bond_etf ? "Velq ETF Obblig. " : "Velq ETF ") + word;
        inst.group = bond_etf ? "ETFO" : "ETFA";
        inst.segment = "STD";
        inst.nature = "0301";
        inst.issuer = "E900";
        inst.isin = IsinFor(i % 2 == 0 ? "IE" : "LU", 100000000ull + rng.Next() % 800000000ull);
        inst.base_price = rng.Between(5, 120);
        inst.daily_vol = bond_etf ? 0.004 : 0.011;
        inst.tick = 0.001;
        inst.lot = 10;
        add(inst);
    }
    u.issuers.emplace_back("E900", "Velq Asset Management");
    u.issuers.emplace_back("REP", "Repubblica di Velquonia");
    for (int i = 0; i < 40; ++i) {
        Instrument inst;
        inst.market = 3;
        inst.kind = AssetKind::Bond;
        // Every fifth bond is a BOT. Year and month cycle as 2026 + i % 20 and 1 + 7i % 12: i = 1
        // gives "BTP27H" named "BTP 2,25% 2027-08", and i = 4 gives "BOT30E". The coupon fraction
        // is not padded, so i = 0 reads "1,0%".
        const bool bot = i % 5 == 4;
        const int year = 2026 + (i % 20);
        const int month = 1 + (i * 7) % 12;
        inst.symbol = unique_symbol((bot ? "BOT" : "BTP") + std::to_string(year % 100) +
                                    static_cast<char>('A' + month - 1));
        inst.name =
            std::string(bot ? "BOT " : "BTP ") +
            (bot ? "" : std::to_string(1 + i % 5) + "," + std::to_string((i * 25) % 100) + "% ") +
            ExpiryDate(year, month, 1).substr(0, 7);
        inst.group = bot ? "BOT" : "BTP";
        inst.segment = "STD";
        inst.nature = "1201";
        inst.issuer = "REP";
        inst.expiry = ExpiryDate(year, month, 1);
        inst.isin = IsinFor("IT", 400000000ull + rng.Next() % 90000000ull);
        inst.base_price = bot ? rng.Between(96, 99.5) : rng.Between(88, 112);
        inst.daily_vol = 0.003;
        inst.tick = 0.01;
        inst.decimals = 3;
        inst.lot = 1000;
        add(inst);
    }
    for (int i = 0; i < 30; ++i) {
        // The issuer is a random main-market equity. Its symbol's first three letters form the
        // bond symbol, so a repeat issuer, or another symbol with the same start, is numbered:
        // "OBBEL", then "OBBE2".
        const std::size_t issuer_equity = equities[static_cast<std::size_t>(rng.Below(120))];
        Instrument inst;
        inst.market = 4;
        inst.kind = AssetKind::Bond;
        const int year = 2026 + (i % 12);
        inst.symbol = unique_symbol("OB" + u.instruments[issuer_equity].symbol.substr(0, 3));
        inst.name = u.instruments[issuer_equity].name + " " + std::to_string(2 + i % 4) + "% " +
                    std::to_string(year);
        inst.group = "CORP";
        inst.segment = "STD";
        inst.nature = "1202";
        inst.issuer = u.instruments[issuer_equity].issuer;
        inst.expiry = ExpiryDate(year, 1 + i % 12, 15);
        inst.isin = IsinFor("IT", 450000000ull + rng.Next() % 90000000ull);
        inst.base_price = rng.Between(90, 108);
        inst.daily_vol = 0.004;
        inst.tick = 0.01;
        inst.decimals = 3;
        inst.lot = 1000;
        add(inst);
    }
    constexpr const char* kMonths = "FGHJKMNQUVXZ";
    for (int i = 0; i < 20; ++i) {
        Instrument inst;
        inst.market = 5;
        inst.kind = AssetKind::Future;
        const bool mini = i >= 10;
        // m runs 1..10 for both full and mini contracts, so m / 12 is always 0 and every future
        // expires in 2026. The letter kMonths[m] matches expiry month m + 1: i = 0 gives "FVXG6",
        // expiry 2026-02-18 and price 30050, and i = 10 gives "MVXG6".
        const int m = (i % 10) + 1;
        inst.symbol = unique_symbol(std::string(mini ? "MVX" : "FVX") + kMonths[m % 12] +
                                    std::to_string(6 + m / 12));
        inst.name = std::string(mini ? "Mini Future Velq 40 " : "Future Velq 40 ") +
                    kMonths[m % 12] + std::to_string(26 + m / 12);
        inst.group = "FIDX";
        inst.segment = "STD";
        inst.nature = "1601";
        inst.issuer = "E900";
        inst.expiry = ExpiryDate(2026 + m / 12, 1 + m % 12, 18);
        inst.isin = IsinFor("IT", 700000000ull + rng.Next() % 90000000ull);
        inst.base_price = 30000 + 50.0 * m;
        inst.daily_vol = 0.012;
        inst.tick = 5;
        inst.decimals = 0;
        inst.lot = 1;
        add(inst);
    }
    constexpr const char* kIndexes[] = {
        "Velq 40",      "Velq All Share", "Velq Mid Cap", "Velq Star",    "Velq Banche",
        "Velq Energia", "Velq Tech",      "Velq Salute",  "Velq Consumi", "Velq Obbligazioni"};
    // Indexes draw nothing from rng, so their ISINs and prices are the same for every seed. Prices
    // run 25000, 28000, ... 49000, except the bond index (i = 9) at 120.
    for (int i = 0; i < 10; ++i) {
        Instrument inst;
        inst.market = 6;
        inst.kind = AssetKind::Index;
        inst.symbol = unique_symbol("VX" + std::to_string(i + 1) + "IDX");
        inst.name = kIndexes[i];
        inst.group = "IDX";
        inst.segment = "STD";
        inst.nature = "0901";
        inst.issuer = "E900";
        inst.isin = IsinFor("IT", 800000000ull + static_cast<std::uint64_t>(i) * 7919u);
        inst.base_price = i == 9 ? 120 : 25000 + 3000.0 * i;
        inst.daily_vol = 0.01;
        inst.tick = 0.01;
        inst.decimals = 2;
        inst.has_volume = false;
        inst.lot = 0;
        add(inst);
    }

    // Baskets: blue chips, mid caps, state bonds, equity ETFs.
    Basket blue{"VELQ40", {}}, mid{"VELQ-MID", {}}, state{"TITOLI-STATO", {}},
        etf{"ETF-AZIONARI", {}};
    // Scans in index order, so members are ascending. Only market 0 counts for the equity baskets,
    // which leaves out the after-hours copies. The result is 40 blue chips, 26 STAR shares (i =
    // 42, 45, ... 117), all 40 state bonds and the 30 equity ETFs.
    for (std::size_t i = 0; i < u.instruments.size(); ++i) {
        const Instrument& inst = u.instruments[i];
        if (inst.market == 0 && inst.segment == "BLUE")
            blue.members.push_back(i);
        else if (inst.market == 0 && inst.segment == "STAR")
            mid.members.push_back(i);
        else if (inst.market == 3)
            state.members.push_back(i);
        else if (inst.market == 2 && inst.group == "ETFA")
            etf.members.push_back(i);
    }
    u.baskets = {blue, mid, state, etf};
    return u;
}

} // namespace velq::sim
