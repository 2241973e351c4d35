#pragma once
// Code-level view of compressed streams for the tests: build a stream code by code, and
// list the codes of an encoded stream, both following the widths a decoder would use
// (9 bits at the start and after 258, one more after each 257).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velq::lzwtest {

class StreamBuilder {
public:
    StreamBuilder& Code(uint32_t code);
    StreamBuilder& Codes(std::initializer_list<uint32_t> codes);
    StreamBuilder& Repeat(uint32_t code, int times);
    // The stream so far, its last byte padded with zero bits.
    std::string Bytes() const;
    unsigned width() const { return width_; }

private:
    std::vector<bool> bits_;
    unsigned width_ = 9;
};

struct CodeListing {
    std::vector<uint32_t> codes;  // every code read, the end code included
    std::vector<unsigned> widths; // the width each code was read with
    bool ended = false;           // an end code was read
};

// Reads codes until the end code or until the input runs out.
CodeListing ListCodes(std::string_view stream);

} // namespace velq::lzwtest
