/*
 * Builds synthetic quote text for the LZW tests from a seeded mt19937. QuoteGenerator first
 * creates 300 instruments, each with a market prefix, a seven-digit number and a start price. Each
 * call to Line then appends whole records, each for a random instrument, until a random target of
 * 200..2000 bytes is reached, and cuts the line to that target. Every record nudges its
 * instrument's price, so the prices drift across all lines drawn from one generator.
 * MakeQuoteLines returns the lines separately, while MakeQuoteText joins them with CR and cuts the
 * result to the exact size.
 */
#include "quote_text.h"

#include <algorithm>
#include <array>
#include <random>

namespace velq::lzwtest {
namespace {

// A price in thousandths as the wire writes it: the first decimal as a letter
// (A..I = .1 .. .9, M = .0), trailing zero decimals dropped.
std::string CompactPrice(uint32_t thousandths) {
    // Worked examples: 12345 gives "12", then decimals 345, first 3 -> 'C', then 45 -> "12C45".
    // 12050 gives "12M5", and 12000 gives just "12".
    std::string text = std::to_string(thousandths / 1000);
    uint32_t decimals = thousandths % 1000;
    if (decimals == 0) {
        return text;
    }
    const uint32_t first = decimals / 100;
    // first runs from 0 to 9, so 1..9 map to 'A'..'I' and 0 maps to 'M'.
    text += first == 0 ? 'M' : static_cast<char>('A' + first - 1);
    decimals %= 100;
    // With 300 the remainder is 0 here, so 12300 ends as "12C" with no digits after the letter.
    if (decimals != 0) {
        text += static_cast<char>('0' + decimals / 10);
        if (decimals % 10 != 0) {
            text += static_cast<char>('0' + decimals % 10);
        }
    }
    return text;
}

// A volume: trailing thousands as N (000) or hundreds as P (00).
std::string CompactVolume(uint32_t volume) {
    // Thousands win over hundreds: 3000 -> "3N", 100000 -> "100N", 1500 -> "15P". Zero and values
    // under 100 stay plain digits.
    if (volume >= 1000 && volume % 1000 == 0) {
        return std::to_string(volume / 1000) + 'N';
    }
    if (volume >= 100 && volume % 100 == 0) {
        return std::to_string(volume / 100) + 'P';
    }
    return std::to_string(volume);
}

struct Instrument {
    std::string code;
    uint32_t price;
};

class QuoteGenerator {
public:
    explicit QuoteGenerator(uint32_t seed) : rng_(seed) {
        static constexpr std::array<const char*, 5> kMarkets = {"MI", "XM", "DE", "NY", "MF"};
        std::uniform_int_distribution<uint32_t> number(0, 9999999);
        std::uniform_int_distribution<uint32_t> price(200, 80000); // thousandths
        for (int i = 0; i < 300; ++i) {
            std::string digits = std::to_string(number(rng_));
            // number never exceeds 9999999, so the string has at most seven digits and the pad
            // count cannot go negative.
            digits.insert(0, 7 - digits.size(), '0');
            // Markets cycle by index, so each of the five prefixes gets 60 instruments.
            instruments_.push_back({kMarkets[i % kMarkets.size()] + digits, price(rng_)});
        }
    }

    std::string Line() {
        std::uniform_int_distribution<size_t> length(200, 2000);
        const size_t target = length(rng_);
        std::string line;
        while (line.size() < target) {
            AppendRecord(line);
        }
        // The last record usually overshoots the target, so the cut leaves it unfinished in the
        // middle of a field.
        line.resize(target);
        return line;
    }

private:
    void AppendRecord(std::string& line) {
        std::uniform_int_distribution<size_t> pick(0, instruments_.size() - 1);
        std::uniform_int_distribution<uint32_t> tick(0, 4);
        std::uniform_int_distribution<uint32_t> lots(1, 300);
        std::uniform_int_distribution<int> coin(0, 3);
        Instrument& instrument = instruments_[pick(rng_)];
        // Prices move by a few ticks of 0.005.
        instrument.price += 5 * tick(rng_);
        // The downward move is capped at price - 5, so the unsigned price never drops below 5
        // thousandths and cannot wrap.
        instrument.price -= std::min(instrument.price - 5, 5 * tick(rng_));
        const uint32_t price = instrument.price;
        // The spread is 5..25 thousandths, one to five ticks.
        const uint32_t spread = 5 * (1 + tick(rng_));
        line += 'a';
        line += instrument.code;
        // Time: hour, minute, second as characters from '@'.
        line += 'b';
        // The hour character spans '@' + 9 .. '@' + 13. The minute and second characters below
        // span '@' .. '@' + 59.
        line += static_cast<char>('@' + 9 + tick(rng_));
        line += static_cast<char>('@' + lots(rng_) % 60);
        line += static_cast<char>('@' + lots(rng_) % 60);
        line += 'c' + CompactPrice(price);
        // lots * 100 is 100..30000, so this volume always ends in P or N: 7 lots -> "7P", 20 lots
        // -> "2N".
        line += 'd' + CompactVolume(lots(rng_) * 100);
        // coin has four outcomes, so about one record in four carries the book field.
        if (coin(rng_) == 0) {
            // Five book levels: price, volume, orders, separated by the Q..Z separators.
            line += 'j';
            for (uint32_t level = 0; level < 5; ++level) {
                // Each level is one tick lower than the one before it, floored at 5 so the
                // subtraction cannot wrap.
                line += CompactPrice(price > 5 * level ? price - 5 * level : 5);
                line += 'Q';
                line += CompactVolume(lots(rng_) * (coin(rng_) == 0 ? 1000 : 100));
                line += 'R';
                line += std::to_string(1 + lots(rng_) % 17);
                line += 'S';
            }
        }
        line += 'e' + CompactPrice(price + spread);
        // The bid-side price is floored at 5 when the spread would take it to zero or below.
        line += 'f' + CompactPrice(price > spread ? price - spread : 5);
        line += 'g' + CompactVolume(lots(rng_) * lots(rng_) * 10);
        if (coin(rng_) < 2) {
            // tick * 250 gives 0, 250, 500, 750 or 1000, printed as "0", "0B5", "0E", "0G5" and
            // "1".
            line += 'v' + CompactPrice(tick(rng_) * 250);
            line += 'z' + std::to_string(lots(rng_));
        }
    }

    std::mt19937 rng_;
    std::vector<Instrument> instruments_;
};

} // namespace

std::vector<std::string> MakeQuoteLines(uint32_t seed, size_t count) {
    QuoteGenerator generator(seed);
    std::vector<std::string> lines;
    lines.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // All lines come from one generator, so an instrument's price carries over from one line
        // to the next.
        lines.push_back(generator.Line());
    }
    return lines;
}

std::string MakeQuoteText(uint32_t seed, size_t size) {
    QuoteGenerator generator(seed);
    std::string text;
    while (text.size() < size) {
        text += generator.Line();
        // A CR follows every line. The final resize may cut the last line short or drop its CR.
        text += '\r';
    }
    text.resize(size);
    return text;
}

} // namespace velq::lzwtest
