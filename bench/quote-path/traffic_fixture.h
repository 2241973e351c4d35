#pragma once
// A recorded capture of the data server's bytes, and what the benchmarks need to know about it
// (its lines, the compressed payloads, how many quote records and fields it carries).
#include <cstddef>
#include <string>
#include <vector>

namespace velq::bench {

struct TrafficFixture {
    std::string bytes;                   // whole lines only, as read from the socket
    std::vector<std::string> compressed; // unescaped payloads of its '#' and '@' lines
    std::vector<std::string> codes;      // instruments of its quote records, first seen first
    std::vector<std::string> quote_texts; // its quote lines, expanded, without line ends
    std::size_t lines = 0;
    std::size_t compressed_lines = 0;
    std::size_t quote_lines = 0;
    std::size_t expanded_bytes = 0; // text of the compressed lines once expanded
    std::size_t records = 0;
    std::size_t fields = 0;
    std::size_t bad_lines = 0; // compressed lines that did not expand (should be none)
};

// False with a reason when the file cannot be read or holds no quote record.
bool LoadTrafficFixture(const std::string& path, TrafficFixture& out, std::string& why);

} // namespace velq::bench
