// Encoder -> expander round trips, and the shape of the encoder's streams.
#include "guarded_expander.h"
#include "lzw_codes.h"
#include "quote_text.h"
#include "unpacker/lzw_encoder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace velq {
namespace {

using lzwtest::CodeListing;
using lzwtest::GuardedExpander;
using lzwtest::ListCodes;
using lzwtest::MakeQuoteText;

// Uniform random bytes repeat little, so they fill the dictionary quickly and force widens and
// resets.
std::string RandomBytes(uint32_t seed, size_t size) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(byte(rng));
    }
    return out;
}

// Bytes drawn from a small alphabet: long repeats, so long dictionary strings.
std::string SmallAlphabet(uint32_t seed, size_t size, char last = 'c') {
    // With only 'a'..last, strings repeat often and dictionary entries grow long.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte('a', last);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(byte(rng));
    }
    return out;
}

struct StreamStats {
    int widens = 0;
    int resets = 0;
    // Such a code's string is the previous string plus that string's own first byte.
    int defining_codes = 0; // codes equal to the next free code (the KwKwK case)
    // Codes start at 9 bits, so 9 is the floor.
    int max_width = 9;
};

// Checks the stream rules the expander relies on and counts what the stream exercised.
StreamStats CheckStream(const CodeListing& listing, const LzwEncodeOptions& options) {
    StreamStats stats;
    EXPECT_TRUE(listing.ended);
    // Codes 256..258 are reserved, so the first entry a stream can define is 259.
    uint32_t next = 259;
    bool first = true;
    for (size_t i = 0; i < listing.codes.size(); ++i) {
        const uint32_t code = listing.codes[i];
        const unsigned width = listing.widths[i];
        SCOPED_TRACE("code #" + std::to_string(i) + " = " + std::to_string(code));
        stats.max_width = std::max(stats.max_width, static_cast<int>(width));
        // A max_width outside 9..15 is clamped, so the {20, 0} case must still stay at or below 15
        // bits.
        EXPECT_LE(static_cast<int>(width), std::clamp(options.max_width, 9, 15));
        // The end code must be the last code in the listing.
        if (code == 256) {
            EXPECT_EQ(i + 1, listing.codes.size());
        } else if (code == 257) {
            ++stats.widens;
            // Widened only when the following code needs the extra bit.
            EXPECT_LT(i + 1, listing.codes.size());
            // Back-to-back widens skip this check, because only the last of them precedes a real
            // code.
            if (i + 1 < listing.codes.size() && listing.codes[i + 1] != 257) {
                // width is the widen's own width, so the next code must not fit in it. Example: at
                // 9 bits, 512 >> 9 is 1.
                EXPECT_NE(listing.codes[i + 1] >> width, 0u);
            }
        } else if (code == 258) {
            // A reset restarts numbering at 259, and the next code must be a literal again.
            ++stats.resets;
            next = 259;
            first = true;
        } else if (first) {
            // The first code of a stream, or the first after a reset, defines nothing and must be
            // a literal.
            EXPECT_LT(code, 256u);
            first = false;
        } else {
            // A code may be at most the next free code. Equality is the case where the entry is
            // used before it is complete.
            EXPECT_LE(code, next);
            stats.defining_codes += code == next ? 1 : 0;
            // In this model every code after the first one defines exactly one entry.
            ++next;
            if (options.reset_after_codes > 0) {
                // With {15, 2}, at most two entries may be defined between resets.
                EXPECT_LE(static_cast<int>(next - 259), options.reset_after_codes);
            }
        }
    }
    return stats;
}

struct RoundTripCase {
    const char* name;
    std::string input;
    LzwEncodeOptions options;
    bool expect_widen;
    bool expect_reset;
};

TEST(LzwRoundTrip, ExpandsToTheEncodedBytes) {
    const std::string aaa(100000, 'a');
    // The expect_widen and expect_reset flags state whether that input and option set must produce
    // widens and resets. For example, a 9-bit table never widens, but it must reset once it fills.
    const std::vector<RoundTripCase> cases = {
        {"empty", "", {}, false, false},
        {"one byte", "x", {}, false, false},
        {"two bytes", "xy", {}, false, false},
        {"KwKwK short", "aaaaaaa", {}, false, false},
        {"KwKwK long", aaa, {}, true, false},
        {"random 100", RandomBytes(1, 100), {}, false, false},
        {"random 1000", RandomBytes(2, 1000), {}, true, false},
        {"random 20000", RandomBytes(3, 20000), {}, true, false},
        {"random 200000 fills the 15-bit table", RandomBytes(4, 200000), {}, true, true},
        {"quote 50", MakeQuoteText(5, 50), {}, false, false},
        {"quote 1500", MakeQuoteText(6, 1500), {}, true, false},
        {"quote 131072", MakeQuoteText(7, 131072), {}, true, true},
        {"quote 2000000 fills the 15-bit table", MakeQuoteText(8, 2000000), {}, true, true},
        {"small alphabet 300000", SmallAlphabet(9, 300000), {}, true, true},
        {"reset after every code", MakeQuoteText(10, 3000), {15, 1}, false, true},
        {"reset after 2 codes", "abababababababababab", {15, 2}, false, true},
        {"reset after 300 codes", MakeQuoteText(11, 20000), {15, 300}, true, true},
        {"reset after 1000 codes", RandomBytes(12, 20000), {15, 1000}, true, true},
        {"9-bit table", MakeQuoteText(13, 20000), {9, 0}, false, true},
        {"9-bit table KwKwK", std::string(50000, 'z'), {9, 0}, false, true},
        {"12-bit table", RandomBytes(14, 50000), {12, 0}, true, true},
        {"width above 15 clamps", RandomBytes(15, 100000), {20, 0}, true, true},
    };
    GuardedExpander expander;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = EncodeLzw(c.input, c.options);
        const StreamStats stats = CheckStream(ListCodes(stream), c.options);
        EXPECT_EQ(stats.widens > 0, c.expect_widen);
        EXPECT_EQ(stats.resets > 0, c.expect_reset);

        // The capacity is size + 1 because the expander always leaves one byte free.
        const auto out = expander.Expand(stream, static_cast<int>(c.input.size()) + 1);
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.reported, static_cast<int>(c.input.size()));
        EXPECT_TRUE(out.output == c.input);
        EXPECT_TRUE(out.guards_intact);
    }
}

TEST(LzwRoundTrip, RepeatedByteUsesTheCodeBeingDefined) {
    for (size_t n : {3, 4, 6, 10, 45, 46, 1000}) {
        SCOPED_TRACE(n);
        const std::string input(n, 'a');
        // Trace for n = 3: the encoder emits 'a', defines 259 = "aa", then emits 259. The decoder
        // has not yet defined 259 when it reads it, so it counts as a defining code.
        const std::string stream = EncodeLzw(input);
        EXPECT_GT(CheckStream(ListCodes(stream), {}).defining_codes, 0);
        GuardedExpander expander;
        const auto out = expander.Expand(stream, static_cast<int>(n) + 1);
        EXPECT_EQ(out.result, 1);
        EXPECT_TRUE(out.output == input);
    }
}

TEST(LzwRoundTrip, TwoLetterTextDefinesLongStringsThatOverlapTheirCopy) {
    // Many codes equal to the next free code with strings of 8..16 bytes: their copy
    // overlaps its own destination.
    GuardedExpander expander;
    // The 200 seeds of 3000 two-letter bytes give many long defining codes whose copy overlaps its
    // own destination.
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        const std::string input = SmallAlphabet(seed, 3000, 'b');
        const auto out = expander.Expand(EncodeLzw(input), 3001);
        ASSERT_EQ(out.result, 1);
        ASSERT_TRUE(out.output == input);
    }
}

TEST(LzwRoundTrip, ManyShortLinesThroughOneBlock) {
    // One state block for many lines, as the program uses it; sizes 0..600.
    GuardedExpander expander;
    // One expander is reused across 601 inputs, so state left by one input must not leak into the
    // next.
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> kind(0, 2);
    for (size_t size = 0; size <= 600; ++size) {
        SCOPED_TRACE(size);
        const auto seed = static_cast<uint32_t>(size);
        const std::string input = kind(rng) == 0   ? RandomBytes(seed, size)
                                  : kind(rng) == 1 ? SmallAlphabet(seed, size)
                                                   : MakeQuoteText(seed, size);
        const auto out = expander.Expand(EncodeLzw(input), static_cast<int>(size) + 1);
        ASSERT_EQ(out.result, 1);
        ASSERT_TRUE(out.output == input);
        ASSERT_TRUE(out.guards_intact);
    }
}

TEST(LzwEncoder, EmptyInputIsTheEndCodeAlone) {
    // Two bytes hold the 9-bit end code 256 written high bit first and zero-padded: 1000 0000 and
    // then 0 plus seven zero bits.
    EXPECT_EQ(EncodeLzw(""), std::string("\x80\x00", 2));
}

TEST(LzwEncoder, QuoteTextCompresses) {
    const std::string text = MakeQuoteText(21, 100000);
    // The encoded stream must be under 60% of the 100000-byte text.
    EXPECT_LT(EncodeLzw(text).size(), text.size() * 3 / 5);
}

} // namespace
} // namespace velq
