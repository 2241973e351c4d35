/*
 * Holds the slow and text-building paths of the wire notation. ReadWireNumberSlow rewrites lead
 * and payload into a stack buffer of kMaxWireNumberText bytes and hands it to ParseRewritten.
 * ParseRewritten divides an exact mantissa by a power of ten when it can and otherwise falls back
 * to ParseDouble. The other functions turn payloads into strings or views for logs, tests and
 * multi-value fields.
 */
#include "quotes/wire_number.h"

#include "base/numbers.h"

#include <array>
#include <cstdint>

namespace velq {
namespace {

// What each byte becomes; empty for bytes that stay themselves.
struct Rewrite {
    const char* text = nullptr;
    std::uint8_t length = 0;
};

// A byte with no case returns length 0, which RewriteInto and RewriteWireNumber take as "copy the
// byte unchanged".
constexpr Rewrite RewriteOf(char c) {
    switch (c) {
    case '@':
        return {".0", 2};
    case 'A':
        return {".1", 2};
    case 'B':
        return {".2", 2};
    case 'C':
        return {".3", 2};
    case 'D':
        return {".4", 2};
    case 'E':
        return {".5", 2};
    case 'F':
        return {".6", 2};
    case 'G':
        return {".7", 2};
    case 'H':
        return {".8", 2};
    case 'I':
        return {".9", 2};
    case 'K':
        return {".000", 4};
    case 'L':
        return {".00", 3};
    case 'M':
        return {".0", 2};
    case 'N':
        return {"000", 3};
    case 'P':
        return {"00", 2};
    default:
        return {};
    }
}

// Appends the rewritten form of `payload` to buf[len..]; false when it would pass `cap`.
bool RewriteInto(std::string_view payload, char* buf, std::size_t& len, std::size_t cap) {
    for (char c : payload) {
        const Rewrite r = RewriteOf(c);
        if (r.length == 0) {
            if (len >= cap)
                return false;
            buf[len++] = c;
        } else {
            // On overflow buf holds a partial rewrite, and ReadWireNumberSlow discards it as
            // Overlong.
            if (len + r.length > cap)
                return false;
            for (std::uint8_t i = 0; i < r.length; ++i)
                buf[len++] = r.text[i];
        }
    }
    return true;
}

// sign? digits* ('.' digits*)? with at least one digit. Mantissas below 2^53 with at most 22
// decimals are exact operands of one correctly rounded division; anything else goes to the
// general reader.
WireNumber ParseRewritten(const char* s, std::size_t n) {
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    bool exact = true;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            // Once mantissa exceeds 2^53/10 another digit could pass 2^53, so it stops growing and
            // exact is cleared. digits and decimals keep counting so that the text's shape is
            // still checked.
            if (mantissa > (std::uint64_t{1} << 53) / 10)
                exact = false;
            else
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            if (point)
                ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second '.', a sign after the start or any letter makes the whole text unreadable.
            return {};
        }
    }
    if (digits == 0)
        return {};
    // Both operands are exact doubles, so one IEEE division gives the correctly rounded value:
    // "1.15" reads as 115 / 10^2.
    if (exact && decimals <= 22 && mantissa < (std::uint64_t{1} << 53)) {
        const double v = static_cast<double>(mantissa) / detail::kPow10[decimals];
        return {negative ? -v : v, 0, -1, WireNumberStatus::Ok};
    }
    // Too many digits or decimals for the exact path: the whole text, sign included, goes to
    // ParseDouble.
    if (const auto v = ParseDouble(std::string_view(s, n)))
        return {*v, 0, -1, WireNumberStatus::Ok};
    return {};
}

} // namespace

namespace detail {

WireNumber ReadWireNumberSlow(std::string_view payload, char lead) {
    char buf[kMaxWireNumberText];
    std::size_t len = 0;
    const char lead_text[1] = {lead};
    // The lead is rewritten ahead of the payload, so lead '@' with payload "5" becomes ".05".
    if (lead != '\0' && !RewriteInto(std::string_view(lead_text, 1), buf, len, sizeof buf))
        return {0, 0, -1, WireNumberStatus::Overlong};
    if (!RewriteInto(payload, buf, len, sizeof buf))
        return {0, 0, -1, WireNumberStatus::Overlong};
    return ParseRewritten(buf, len);
}

} // namespace detail

double NumberFromWire(std::string_view payload) {
    const WireNumber n = ReadWireNumber(payload);
    return n.status == WireNumberStatus::Ok ? n.value : 0.0;
}

std::string RewriteWireNumber(std::string_view payload) {
    std::string out;
    out.reserve(payload.size() + 4);
    for (char c : payload) {
        const Rewrite r = RewriteOf(c);
        if (r.length == 0)
            out += c;
        else
            out.append(r.text, r.length);
    }
    return out;
}

std::string ExpandSeparators(std::string_view payload) {
    std::string out;
    out.reserve(payload.size() + payload.size() / 2);
    for (char c : payload) {
        if (c >= 'Q' && c <= 'Z') {
            out += '|';
            out += static_cast<char>('0' + (c - 'Q'));
        } else if (c == '[') {
            out += "|@";
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t SplitWireValues(std::string_view payload, WireValue* out, std::size_t capacity) {
    std::size_t count = 0;
    char lead = '\0';
    std::size_t start = 0;
    // count grows past capacity without storing, so a caller can compare the result with its array
    // size.
    auto emit = [&](std::size_t end) {
        if (count < capacity)
            out[count] = {lead, payload.substr(start, end - start)};
        ++count;
    };
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        char next_lead;
        if (c >= 'Q' && c <= 'Z')
            next_lead = static_cast<char>('0' + (c - 'Q'));
        else if (c == '[')
            next_lead = '@';
        else if (c == '|')
            next_lead = '\0';
        else
            continue;
        // Each separator closes the value before it and sets the lead of the next: "12Q5" gives
        // {'\0', "12"} then {'0', "5"}.
        emit(i);
        lead = next_lead;
        start = i + 1;
    }
    // The final value is emitted even when empty, so an empty payload yields one value and a
    // trailing separator yields an empty last one.
    emit(payload.size());
    return count;
}

} // namespace velq
