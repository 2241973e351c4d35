/*
 * Reads and writes the bar-separated text form of portfolio accounts and movements, and derives
 * values from a movement. Parsing splits a line with SplitBar, trims and converts each field, and
 * reports problems through RecordProblem. Writing emits the same fields in the same order with a
 * closing bar, and uses WireNumber so that numbers never take an exponent. NormaliseAccountName
 * and IsSendableMovement decide whether a record can go into a command line, while Segno, Importo,
 * TipoName and IsTrade interpret the movement type.
 */
#include "portfolio/portfolio_records.h"

#include "base/ascii.h"
#include "base/name_guard.h"
#include "base/numbers.h"
#include "base/ole_date.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace velq {

namespace {

// Always returns at least one field, so callers can read the first without a size check; "A|1,5|"
// gives "A" and "1,5", and "" gives one empty field.
std::vector<std::string_view> SplitBar(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t bar = text.find('|');
        out.push_back(text.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        text.remove_prefix(bar + 1);
    }
    // The final "|" closes the last field; it does not open an empty one.
    if (out.size() > 1 && out.back().empty())
        out.pop_back();
    return out;
}

// Succeeds only for non-empty, all-digit text; callers pass at most four characters, so the int
// cannot overflow.
bool Digits(std::string_view text, int& out) {
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return !text.empty();
}

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Plain decimals, never an exponent: the shortest fixed text that reads back the same value.
std::string WireNumber(double v) {
    if (!std::isfinite(v))
        return "0";
    // The buffer holds the fixed form of any finite double, and the shortest round-trip form
    // prints 0.1 as "0.1" and 1e20 as twenty-one digits.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : FormatDouble(v);
}

} // namespace

double ReadPortfolioNumber(std::string_view text) {
    std::string s(Trim(text));
    for (char& c : s)
        if (c == ',')
            c = '.';
    const auto v = ParseDouble(s);
    return v && std::isfinite(*v) ? *v : 0.0;
}

std::optional<double> ReadPortfolioDate(std::string_view text) {
    text = Trim(text);
    int y = 0, m = 0, d = 0;
    // Only the first eight characters must be digits; anything after them is ignored unless the
    // text is exactly fourteen characters long.
    if (text.size() < 8 || !Digits(text.substr(0, 4), y) || !Digits(text.substr(4, 2), m) ||
        !Digits(text.substr(6, 2), d))
        return std::nullopt;
    if (y < 1980 || y > 2107 || !IsValidDate(y, m, d))
        return std::nullopt;
    DateTimeParts parts{y, m, d};
    int hh = 0, nn = 0, ss = 0;
    // A time is used only when all six digits are present and in range; otherwise the value is the
    // date at midnight.
    if (text.size() == 14 && Digits(text.substr(8, 2), hh) && Digits(text.substr(10, 2), nn) &&
        Digits(text.substr(12, 2), ss) && hh <= 23 && nn < 60 && ss < 60) {
        parts.hour = hh;
        parts.minute = nn;
        parts.second = ss;
    }
    return EncodeOleDate(parts);
}

std::string PortfolioDateText(double data) {
    // Dates that DecodeOleDate rejects also print as "?", and ReadPortfolioDate reads that back as
    // an unread date.
    const auto parts = data == kUnknownDate ? std::nullopt : DecodeOleDate(data);
    if (!parts)
        return "?";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", parts->year, parts->month, parts->day);
    return buf;
}

std::string MovementId(std::int64_t n) {
    char buf[32];
    // The precision pads with zeros to at least ten digits, so 42 gives "0000000042"; larger
    // numbers simply grow.
    std::snprintf(buf, sizeof buf, "%.10lld", static_cast<long long>(n));
    return buf;
}

std::int64_t MovementNumber(std::string_view id) {
    const auto n = ParseInt(Trim(id));
    return n && *n >= 0 ? *n : -1;
}

std::optional<TPortafAcct> ParseAccount(std::string_view text, RecordProblem* problem) {
    const auto f = SplitBar(text);
    TPortafAcct a;
    // A missing commission field leaves the commission at 0.
    a.Nome = std::string(Trim(f[0]));
    if (a.Nome.empty()) {
        if (problem)
            problem->what = "account without a name";
        return std::nullopt;
    }
    if (f.size() > 1)
        a.Commissioni = ReadPortfolioNumber(f[1]);
    return a;
}

std::optional<TPortafMov> ParseMovement(std::string_view text, RecordProblem* problem) {
    const auto f = SplitBar(text);
    if (f.size() < 8) {
        if (problem)
            problem->what = "movement with fewer than 8 fields";
        return std::nullopt;
    }
    TPortafMov m;
    m.Id = std::string(Trim(f[0]));
    // Ids compare by number, so both "42" and "0000000042" pass.
    if (MovementNumber(m.Id) < 0) {
        if (problem)
            problem->what = "movement without a numeric Id";
        return std::nullopt;
    }
    const std::string_view tipo = Trim(f[2]);
    if (tipo.size() != 1) {
        if (problem)
            problem->what = "movement type not one letter";
        return std::nullopt;
    }
    m.Tipo = AsciiUpper(tipo[0]);
    m.Titolo = std::string(Trim(f[3]));
    m.Prezzo = ReadPortfolioNumber(f[4]);
    m.Quantita = ReadPortfolioNumber(f[5]);
    // The description is the only text field kept untrimmed.
    m.Descrizione = std::string(f[6]);
    m.Conto = std::string(Trim(f[7]));
    if (f.size() > 8)
        m.Commissione = ReadPortfolioNumber(f[8]);
    // The date is read last, and failing to read it does not stop the record: problem is set while
    // the movement is still returned with Data at kUnknownDate.
    if (const auto date = ReadPortfolioDate(f[1]))
        m.Data = *date;
    else if (problem)
        problem->what = "movement date not read; kept as unknown";
    return m;
}

std::string AccountText(const TPortafAcct& account) {
    return account.Nome + "|" + WireNumber(account.Commissioni) + "|";
}

std::string MovementText(const TPortafMov& m) {
    std::string out = m.Id;
    out += '|';
    out += PortfolioDateText(m.Data);
    out += '|';
    out += m.Tipo;
    out += '|';
    out += m.Titolo;
    out += '|';
    out += WireNumber(m.Prezzo);
    out += '|';
    out += WireNumber(m.Quantita);
    out += '|';
    out += m.Descrizione;
    out += '|';
    out += m.Conto;
    out += '|';
    out += WireNumber(m.Commissione);
    out += '|';
    return out;
}

std::optional<std::string> NormaliseAccountName(std::string_view name) {
    std::string out = ToUpperAscii(Trim(name));
    // The length is checked after trimming and counted in bytes, so a cp1252 name of 20 letters
    // fits.
    if (out.empty() || out.size() > kMaxAccountName)
        return std::nullopt;
    for (char c : out)
        if (c == '|' || IsControl(c))
            return std::nullopt;
    return out;
}

bool IsSendableMovement(const TPortafMov& m) {
    // The stored account name must already be in normal form, not just normalisable: "abc" fails
    // because it differs from "ABC".
    if (MovementNumber(m.Id) < 0 || !NormaliseAccountName(m.Conto) ||
        *NormaliseAccountName(m.Conto) != m.Conto || m.Data == kUnknownDate)
        return false;
    if (m.Tipo != 'A' && m.Tipo != 'V' && m.Tipo != 'E' && m.Tipo != 'P')
        return false;
    // Trades need a safe security code; deposits and withdrawals may leave it empty, but a code
    // they do carry must be safe too.
    if (IsTrade(m) ? !IsSafeCode(m.Titolo) : !m.Titolo.empty() && !IsSafeCode(m.Titolo))
        return false;
    if (CleanDescription(m.Descrizione) != m.Descrizione)
        return false;
    // Amounts a portfolio can hold; anything larger is a typing accident.
    constexpr double kLimit = 1e15;
    return std::fabs(m.Prezzo) < kLimit && std::fabs(m.Quantita) < kLimit &&
           std::fabs(m.Commissione) < kLimit;
}

int Segno(const TPortafMov& m) {
    switch (m.Tipo) {
    case 'V':
    case 'E':
        return 1;
    case 'A':
    case 'P':
        return -1;
    default:
        return 0;
    }
}

double Importo(const TPortafMov& m) {
    switch (m.Tipo) {
    case 'A':
        // E.g. price 10, quantity 5 and commission 2 give 51 for a buy and 49 for a sell.
        return m.Prezzo * m.Quantita * (1 + m.Commissione / 100);
    case 'V':
        return m.Prezzo * m.Quantita * (1 - m.Commissione / 100);
    case 'E':
    case 'P':
        return m.Prezzo;
    default:
        return 0;
    }
}

std::string TipoName(char tipo) {
    // The letter is upper-cased for matching only; an unknown letter comes back as given.
    switch (AsciiUpper(tipo)) {
    case 'A':
        return "Acquisto";
    case 'V':
        return "Vendita";
    case 'E':
        return "Versamento";
    case 'P':
        return "Prelievo";
    default:
        return std::string(1, tipo);
    }
}

bool IsTrade(const TPortafMov& m) {
    // Unlike TipoName, this compares exactly, so a lower-case letter is not a trade.
    return m.Tipo == 'A' || m.Tipo == 'V';
}

} // namespace velq
