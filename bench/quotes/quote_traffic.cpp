/*
 * Generates repeatable quote traffic from a seed. 400 instruments with random start prices move
 * trade by trade, and each line packs one to eight records whose fields are written in the compact
 * form built by WirePrice, WireInteger and AppendValue. QuoteTraffic collects the lines, the codes
 * in creation order and running totals of records, fields and bytes, so a decoder's counts can be
 * checked against them.
 */
#include "quote_traffic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velq::bench {
namespace {

class Random {
public:
    // The seed goes through a multiply-add before the first xorshift step, so the same seed always
    // yields the same sequence.
    explicit Random(std::uint64_t seed)
        : state_(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    // Below(n) is Next modulo n, so n must be positive; Chance(30) is true when a draw below 100
    // falls under 30.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::uint64_t state_;
};

// Whole numbers: trailing "000" -> 'N', "00" -> 'P'.
std::string WireInteger(long long v) {
    std::string digits = std::to_string(v);
    std::string suffix;
    // Example: 1200000 loses "000" once, giving "1200" and suffix "N", then loses "00", giving
    // "12NP". The size checks keep at least one digit, so 1000 becomes "1N" and 100 becomes "1P".
    while (digits.size() > 3 && digits.compare(digits.size() - 3, 3, "000") == 0) {
        digits.resize(digits.size() - 3);
        suffix += 'N';
    }
    if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, "00") == 0) {
        digits.resize(digits.size() - 2);
        suffix += 'P';
    }
    return digits + suffix;
}

// Later values of a multi-value payload: the separator letter carries their first digit.
void AppendValue(std::string& out, const std::string& value) {
    // Example: "250" becomes "S50" ('Q' plus 2); an empty value or one not starting with a digit
    // gets a '|' separator instead.
    if (!value.empty() && value[0] >= '0' && value[0] <= '9') {
        out += static_cast<char>('Q' + (value[0] - '0'));
        out.append(value, 1);
    } else {
        out += '|';
        out += value;
    }
}

struct Instrument {
    std::string code;
    double price;
    int decimals;
    long long volume = 0;
    int trades = 0;
};

} // namespace

std::string WirePrice(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const long long scaled = std::llround(value * scale);
    long long whole = scaled / static_cast<long long>(scale);
    long long frac = scaled % static_cast<long long>(scale);
    if (frac == 0)
        return WireInteger(whole);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", decimals, frac);
    std::string f = buf;
    while (!f.empty() && f.back() == '0')
        f.pop_back();
    std::string out = std::to_string(whole);
    // Traces: 12.345 at 3 decimals has frac 345 and gives "12C45", since 'A'+2 stands for the
    // first digit 3. 12.05 at 2 decimals pads to "05" and gives "12@5", and 12.50 drops its
    // trailing zero to "12E".
    out += f[0] == '0' ? '@' : static_cast<char>('A' + (f[0] - '1'));
    out.append(f, 1);
    return out;
}

QuoteTraffic MakeQuoteTraffic(std::uint64_t seed, std::size_t line_count) {
    Random rng(seed);
    std::vector<Instrument> market;
    const char* prefixes[] = {"MI", "FR", "DE", "US", "FC"};
    for (int i = 0; i < 400; ++i) {
        Instrument in;
        char code[16];
        // For example, i = 0 gives "MI0001000". Decimals cycle through 2, 3 and 4, and start
        // prices run from 1.00 to 500.99.
        std::snprintf(code, sizeof code, "%s%07d", prefixes[i % 5], 1000 + i * 37);
        in.code = code;
        in.decimals = 2 + i % 3;
        in.price = 1 + rng.Below(50000) / 100.0;
        market.push_back(in);
    }

    QuoteTraffic t;
    for (const auto& in : market)
        t.codes.push_back(in.code);
    int second_of_day = 9 * 3600;
    for (std::size_t l = 0; l < line_count; ++l) {
        std::string line;
        const int records = 1 + rng.Below(8);
        // The clock starts at 9:00:00 and advances by zero or one second per line, and every
        // record in a line carries that time.
        second_of_day += rng.Below(2);
        for (int r = 0; r < records; ++r) {
            Instrument& in = market[static_cast<std::size_t>(rng.Below(400))];
            ++t.records;
            line += 'a';
            line += in.code;
            // Time of the trade, with the date on the first record of a line.
            line += 'b';
            line += static_cast<char>('@' + second_of_day / 3600);
            line += static_cast<char>('@' + second_of_day / 60 % 60);
            line += static_cast<char>('@' + second_of_day % 60);
            if (r == 0)
                line += "O6F";
            ++t.fields;
            const double tick = std::pow(10.0, -in.decimals);
            // The price moves by -1, 0 or +1 times one to five ticks and never drops below one
            // tick; 'r', 't' or 's' marks the direction.
            const int move = rng.Below(3) - 1;
            in.price = std::max(tick, in.price + move * tick * (1 + rng.Below(5)));
            line += move > 0 ? 'r' : move < 0 ? 't' : 's';
            line += WirePrice(in.price, in.decimals);
            const long long qty = (1 + rng.Below(50)) * 100;
            in.volume += qty;
            ++in.trades;
            line += 'd' + WireInteger(qty);
            line += 'c' + WireInteger(in.volume);
            t.fields += 3;
            if (rng.Chance(60)) {
                line += 'e' + std::to_string(in.trades);
                AppendValue(line, WirePrice(static_cast<double>(in.volume) * in.price, 2));
                t.fields += 2;
            }
            if (rng.Chance(50)) {
                // Best bid and ask with their volumes.
                line += 'f' + WirePrice(in.price - tick, in.decimals);
                line += 'g' + WireInteger((1 + rng.Below(90)) * 100);
                line += 'h' + WirePrice(in.price + tick, in.decimals);
                line += 'i' + WireInteger((1 + rng.Below(90)) * 100);
                t.fields += 4;
            } else if (rng.Chance(50)) {
                // Five-level book with sizes.
                line += 'j' + WirePrice(in.price - tick, in.decimals);
                for (int level = 0; level < 5; ++level) {
                    if (level > 0)
                        AppendValue(line, WirePrice(tick, in.decimals));
                    AppendValue(line, WireInteger((1 + rng.Below(90)) * 100));
                    AppendValue(line, std::to_string(1 + rng.Below(9)));
                    AppendValue(line, WirePrice(level == 0 ? 2 * tick : tick, in.decimals));
                    AppendValue(line, WireInteger((1 + rng.Below(90)) * 100));
                    AppendValue(line, std::to_string(1 + rng.Below(9)));
                }
                t.fields += 5;
            }
            if (rng.Chance(30)) {
                // change runs from -5.00 to 4.99; its sign picks 'q' or 'p' and only the magnitude
                // is written.
                const double change = (rng.Below(1000) - 500) / 100.0;
                line += change < 0 ? 'q' : 'p';
                line += WirePrice(std::fabs(change), 2);
                ++t.fields;
            }
            if (rng.Chance(20)) {
                line += 'm' + WirePrice(in.price * 0.98, in.decimals);
                AppendValue(line, WirePrice(in.price * 1.02, in.decimals));
                t.fields += 2;
            }
            if (rng.Chance(3)) {
                line += "vN";
                ++t.fields;
            }
            if (rng.Chance(3)) {
                line += "w3" + WirePrice(in.price * 0.95, in.decimals) + "wK" +
                        WirePrice(in.price * 1.01, in.decimals) + "wIIT000" +
                        std::to_string(100000 + rng.Below(900000));
                t.fields += 3;
            }
        }
        // bytes counts line text only, without the CR the benchmarks append.
        t.bytes += line.size();
        t.lines.push_back(std::move(line));
    }
    return t;
}

} // namespace velq::bench
