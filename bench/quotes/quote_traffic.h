#pragma once
// Generated quote traffic that looks like a busy session: a few hundred instruments, lines of
// several records, trades with times, best bid and ask, books, volumes, now and then phases
// and extended fields. Deterministic from its seed.
#include <cstdint>
#include <string>
#include <vector>

namespace velq::bench {

struct QuoteTraffic {
    std::vector<std::string> codes;
    std::vector<std::string> lines;
    std::size_t records = 0;
    std::size_t fields = 0; // values handed on by the decoder (a book counts as five)
    std::size_t bytes = 0;
};

QuoteTraffic MakeQuoteTraffic(std::uint64_t seed, std::size_t line_count);

// The wire form of a price with `decimals` decimals ("12C45" for 12.345, "1N" for 1000).
std::string WirePrice(double value, int decimals);

} // namespace velq::bench
