/*
 * Validates the fields of the portfolio commands and formats the records sent back. Fields splits
 * a command's tail on '|', and the small checkers turn each field into a trimmed, bounded value or
 * reject it. The Parse functions apply these checkers in field order and stop at the first
 * failure, returning the refusal text in the variant's string. The record texts write each field
 * followed by '|', in the same order the movement parser reads them, with numbers in fixed
 * notation.
 */
#include "portfolio_wire.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/numbers.h"
#include "base/ole_date.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace velq::sim {

namespace {

constexpr std::size_t kMaxName = 20;
constexpr std::size_t kMaxDescription = 200;

// A trailing '|' adds no empty field, because the loop ends when nothing is left. "NAME|1.5|" and
// "NAME|1.5" both give two fields, "NAME||" gives "NAME" and one empty field, and empty text gives
// none.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t bar = text.find('|');
        out.push_back(text.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        text.remove_prefix(bar + 1);
    }
    return out;
}

// Bytes below 0x20 and DEL count as control. Bytes from 0x80 up pass, so non-ASCII descriptions
// are kept.
bool HasControl(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

// The name is trimmed, must be 1 to 20 bytes, and is then upper-cased, so " cash " and "CASH"
// become the same account.
std::optional<std::string> AccountName(std::string_view text) {
    const std::string_view t = Trim(text);
    if (t.empty() || t.size() > kMaxName || HasControl(t) || t.find('|') != t.npos)
        return std::nullopt;
    return ToUpperAscii(t);
}

// Rejects infinities, NaN and magnitudes above 1e15, so the fixed-notation text of any accepted
// value stays short.
std::optional<double> Number(std::string_view text) {
    const auto v = ParseDouble(Trim(text));
    if (!v || !std::isfinite(*v) || std::fabs(*v) > 1e15)
        return std::nullopt;
    return v;
}

// Eighteen digits always fit std::int64_t, whose largest value has 19 digits. Leading zeros are
// allowed, so "0042" gives 42.
std::optional<std::int64_t> IdNumber(std::string_view text) {
    text = Trim(text);
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return ParseInt(text);
}

// Accepts 8 or 14 digits; the last six digits of the long form are checked only for being digits.
// A month of 13 passes the digit test but fails IsValidDate.
bool ValidDate(std::string_view text) {
    if (text.size() != 8 && text.size() != 14)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const int y = std::stoi(std::string(text.substr(0, 4)));
    const int m = std::stoi(std::string(text.substr(4, 2)));
    const int d = std::stoi(std::string(text.substr(6, 2)));
    return y >= 1980 && y <= 2107 && IsValidDate(y, m, d);
}

// std::to_chars in fixed format without a precision gives the shortest digits that read back to
// the same double, for example 0.19 gives "0.19" and 500 gives "500". FormatDouble is used only
// when to_chars reports an error.
std::string Decimal(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : FormatDouble(v);
}

} // namespace

// The domain is trimmed but the rest keeps its blanks, because each field is trimmed on its own
// later and the description is not trimmed at all.
std::optional<PortfolioArgs> SplitPortfolioArgs(std::string_view args) {
    const std::size_t bar = args.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    return PortfolioArgs{Trim(args.substr(0, bar)), args.substr(bar + 1)};
}

PortfolioParse<PortfolioAccount> ParseAccountRecord(std::string_view rest) {
    const auto f = Fields(rest);
    // Exactly two fields, the name and the commission. Three or more fields get "campi in
    // eccesso".
    if (f.size() != 2)
        return std::string(f.size() < 2 ? "conto incompleto" : "campi in eccesso");
    const auto name = AccountName(f[0]);
    if (!name)
        return std::string("nome del conto non valido");
    const auto commission = Number(f[1]);
    if (!commission || *commission < 0 || *commission > 100)
        return std::string("commissione non valida");
    return PortfolioAccount{*name, *commission};
}

PortfolioParse<PortfolioMovement> ParseMovementRecord(std::string_view rest) {
    const auto f = Fields(rest);
    // A '|' inside a field would shift the ones after it: exactly nine fields.
    if (f.size() != 9)
        return std::string(f.size() < 9 ? "movimento incompleto" : "campi in eccesso");
    PortfolioMovement m;
    // The store keys on the number, while the id text is kept as written, after trimming, for
    // display.
    const auto number = IdNumber(f[0]);
    if (!number)
        return std::string("numero del movimento non valido");
    m.number = *number;
    m.id = std::string(Trim(f[0]));
    if (!ValidDate(Trim(f[1])))
        return std::string("data non valida");
    // A 14-digit date is cut to its first eight digits before it is stored.
    m.date = std::string(Trim(f[1]).substr(0, 8));
    const std::string_view type = Trim(f[2]);
    // The type is matched against A, V, E and P without regard to case and is stored upper-cased.
    if (type.size() != 1 || std::string_view("AVEP").find(AsciiUpper(type[0])) == std::string_view::npos)
        return std::string("tipo di operazione non valido");
    m.type = AsciiUpper(type[0]);
    const bool trade = m.type == 'A' || m.type == 'V';
    m.code = std::string(Trim(f[3]));
    // Buys and sells (A, V) need a code that IsSafeCode accepts; the other types must leave the
    // code empty.
    if (trade ? !IsSafeCode(m.code) : !m.code.empty())
        return std::string("codice del titolo non valido");
    const auto price = Number(f[4]), quantity = Number(f[5]), commission = Number(f[8]);
    if (!price || *price <= 0)
        return std::string("prezzo non valido");
    // Movements that are not trades may carry quantity 0, as the demo deposit does; trades need a
    // positive quantity.
    if (!quantity || *quantity < 0 || (trade && *quantity <= 0))
        return std::string("quantit\xE0 non valida");
    if (!commission || *commission < 0 || *commission > 100)
        return std::string("commissione non valida");
    m.price = *price;
    m.quantity = *quantity;
    m.commission = *commission;
    // The description is not trimmed, so its blanks are kept as sent, up to 200 bytes.
    if (f[6].size() > kMaxDescription || HasControl(f[6]))
        return std::string("descrizione non valida");
    m.description = std::string(f[6]);
    const auto account = AccountName(f[7]);
    if (!account)
        return std::string("nome del conto non valido");
    m.account = *account;
    return m;
}

PortfolioParse<PortfolioDelete> ParseDeleteRecord(std::string_view rest, bool with_id) {
    const auto f = Fields(rest);
    // Fields beyond the account and, for a movement, the id are ignored rather than refused.
    if (f.size() < (with_id ? 2u : 1u))
        return std::string("richiesta incompleta");
    PortfolioDelete d;
    const auto account = AccountName(f[0]);
    if (!account)
        return std::string("nome del conto non valido");
    d.account = *account;
    if (with_id) {
        const auto number = IdNumber(f[1]);
        if (!number)
            return std::string("numero del movimento non valido");
        d.number = *number;
        // For an account delete, number stays -1 and id stays empty.
        d.id = std::string(Trim(f[1]));
    }
    return d;
}

// The '|' after each field, including the last, matches the form clients send, so Fields reads
// these lines back to the same field count.
std::string AccountRecordText(const PortfolioAccount& a) {
    return a.name + "|" + Decimal(a.commission) + "|";
}

std::string MovementRecordText(const PortfolioMovement& m) {
    return m.id + "|" + m.date + "|" + std::string(1, m.type) + "|" + m.code + "|" +
           Decimal(m.price) + "|" + Decimal(m.quantity) + "|" + m.description + "|" +
           m.account + "|" + Decimal(m.commission) + "|";
}

} // namespace velq::sim
