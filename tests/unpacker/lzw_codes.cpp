/*
 * Packs codes into a bit vector, most significant bit first, and reads them back the same way.
 * Both sides change width as the codes go by.
 */
#include "lzw_codes.h"

namespace velq::lzwtest {

StreamBuilder& StreamBuilder::Code(uint32_t code) {
    // Writes the top bit first at the current width; for example, 257 at 9 bits becomes 100000001.
    for (unsigned bit = width_; bit-- > 0;) {
        bits_.push_back(((code >> bit) & 1) != 0);
    }
    // The width changes after the code is written, so 257 itself uses the old width, just as
    // ListCodes reads it.
    if (code == 257) {
        ++width_;
    } else if (code == 258) {
        width_ = 9;
    }
    return *this;
}

StreamBuilder& StreamBuilder::Codes(std::initializer_list<uint32_t> codes) {
    for (uint32_t code : codes) {
        Code(code);
    }
    return *this;
}

StreamBuilder& StreamBuilder::Repeat(uint32_t code, int times) {
    for (int i = 0; i < times; ++i) {
        Code(code);
    }
    return *this;
}

std::string StreamBuilder::Bytes() const {
    std::string out((bits_.size() + 7) / 8, '\0');
    for (size_t i = 0; i < bits_.size(); ++i) {
        if (bits_[i]) {
            // Bit i goes into byte i/8, highest bit first, and the unused bits of the last byte
            // stay zero.
            out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
        }
    }
    return out;
}

CodeListing ListCodes(std::string_view stream) {
    CodeListing listing;
    unsigned width = 9;
    size_t bit = 0;
    const size_t total = stream.size() * 8;
    // Stops when fewer than width bits remain, so padding shorter than a code is never read as
    // one.
    while (bit + width <= total) {
        uint32_t code = 0;
        for (unsigned i = 0; i < width; ++i, ++bit) {
            const auto byte = static_cast<unsigned char>(stream[bit / 8]);
            code = (code << 1) | ((byte >> (7 - bit % 8)) & 1u);
        }
        listing.codes.push_back(code);
        listing.widths.push_back(width);
        // The end code is recorded before the break, so listings include it.
        if (code == 256) {
            listing.ended = true;
            break;
        }
        if (code == 257) {
            ++width;
        } else if (code == 258) {
            width = 9;
        }
    }
    return listing;
}

} // namespace velq::lzwtest
