#include "service/headline.h"

#include "base/ascii.h"
#include "base/base64.h"

#include <vector>

namespace velq {

namespace {
std::optional<Headline> Fail(std::string* why, const char* text) {
    if (why != nullptr)
        *why = text;
    return std::nullopt;
}

// Does no checking of its own; ParseHeadlineTime first checks that there are exactly 14 characters
// and that each is a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
} // namespace

// Expects exactly 14 digits as YYYYMMDDhhmmss. Day 29 of month 02 passes only in a leap year, and
// the year itself has no range check.
std::optional<HeadlineTime> ParseHeadlineTime(std::string_view text) {
    if (text.size() != 14)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    HeadlineTime t{Digits(text, 0, 4), Digits(text, 4, 2),  Digits(text, 6, 2),
                   Digits(text, 8, 2), Digits(text, 10, 2), Digits(text, 12, 2)};
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    const int days = kDays[t.month - 1] + (t.month == 2 && LeapYear(t.year) ? 1 : 0);
    if (t.day > days)
        return std::nullopt;
    return t;
}

std::optional<Headline> ParseHeadline(std::string_view line, std::string* why) {
    if (!StartsWith(line, "HN "))
        return Fail(why, "not a headline line");
    std::vector<std::string_view> f;
    std::string_view rest = line.substr(3);
    // Empty fields are kept, so "I||x" gives three fields. f always has at least one entry, which
    // makes f[0] valid below.
    for (;;) {
        const std::size_t bar = rest.find('|');
        f.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    Headline h;
    // The kind is trimmed and read in any case, so " d " counts as D.
    const std::string kind = ToUpperAscii(Trim(f[0]));
    if (kind != "I" && kind != "D")
        return Fail(why, "unknown headline kind");
    h.kind = kind[0];
    if (f.size() < 3)
        return Fail(why, "headline without its identifiers");
    h.id1 = std::string(f[1]);
    h.id2 = std::string(f[2]);
    // A D line needs only its two identifiers, and any further fields are ignored.
    if (h.kind == 'D')
        return h;
    if (f.size() < 7)
        return Fail(why, "headline with fewer than seven fields");
    // A bad timestamp leaves time as nullopt instead of failing the line.
    h.time = ParseHeadlineTime(f[3]);
    auto instruments = Base64Decode(f[4]);
    auto link = Base64Decode(f[5]);
    // The title is the rest of the line (a "|" inside it is not a field separator).
    const std::size_t title_at = static_cast<std::size_t>(f[6].data() - line.data());
    auto title = Base64Decode(line.substr(title_at));
    if (!instruments || !link || !title)
        return Fail(why, "headline field not in Base64");
    h.instruments = std::move(*instruments);
    h.link = std::move(*link);
    h.title = std::move(*title);
    return h;
}

} // namespace velq
