// ExpandBuffer on hand-built, truncated, oversized and hostile streams.
#include "guarded_expander.h"
#include "lzw_codes.h"
#include "quote_text.h"
#include "unpacker/lzw_encoder.h"
#include "unpacker/unpacker.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace velq {
namespace {

using lzwtest::GuardedExpander;
using lzwtest::ListCodes;
using lzwtest::StreamBuilder;

// These are the control codes the expander reserves. Dictionary entries start right after them, at
// 259.
constexpr uint32_t kEnd = 256;
constexpr uint32_t kWiden = 257;
constexpr uint32_t kReset = 258;

TEST(Expand, EndCodeAloneExpandsToNothing) {
    GuardedExpander expander;
    for (const std::string& stream : {StreamBuilder().Code(kEnd).Bytes(),
                                      StreamBuilder().Code(kEnd).Bytes() + "trailing bytes"}) {
        // The second argument is the output capacity. result is 1 only when the stream ends with
        // its end code.
        const auto out = expander.Expand(stream, 100);
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.reported, 0);
        EXPECT_TRUE(out.guards_intact);
    }
}

TEST(Expand, EndCodeAfterAResetOrAWiden) {
    GuardedExpander expander;
    // A reset followed at once by the end code is accepted, and the output decoded before the
    // reset is kept.
    auto out = expander.Expand(StreamBuilder().Codes({'a', kReset, kEnd}).Bytes(), 100);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.output, "a");
    out = expander.Expand(StreamBuilder().Codes({'a', kWiden, 'b', kEnd}).Bytes(), 100);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.output, "ab");
}

TEST(Expand, MissingEndCodeKeepsWhatWasDecoded) {
    GuardedExpander expander;
    // a b ab: the stream stops without its end code.
    const auto out = expander.Expand(StreamBuilder().Codes({'a', 'b', 259}).Bytes(), 100);
    // Without the end code the result is 0, but the four bytes already decoded are still returned.
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.output, "abab");
    EXPECT_TRUE(out.guards_intact);
}

TEST(Expand, TruncatedAtEveryCutReturnsZeroAndAPrefix) {
    const std::string text = lzwtest::MakeQuoteText(3, 4000);
    // The options are a 15-bit maximum width and a reset after 300 codes. The assertions below
    // confirm that the stream really contains widens and resets.
    const std::string stream = EncodeLzw(text, {15, 300});
    // The stream must hold both special codes for the cuts to land around them.
    const auto codes = ListCodes(stream).codes;
    ASSERT_NE(std::count(codes.begin(), codes.end(), kWiden), 0);
    ASSERT_NE(std::count(codes.begin(), codes.end(), kReset), 0);

    GuardedExpander expander;
    // Every proper prefix must fail with result 0. The bytes produced so far must be a prefix of
    // the text, whether the cut falls mid-code or beside a special code.
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The capacity of 5000 exceeds the 4000-byte text, so the capacity never causes these
        // failures.
        const auto out = expander.Expand(std::string_view(stream).substr(0, cut), 5000);
        ASSERT_EQ(out.result, 0);
        ASSERT_EQ(text.compare(0, out.output.size(), out.output), 0);
        ASSERT_TRUE(out.guards_intact);
    }
    EXPECT_EQ(expander.Expand(stream, 5000).output, text);
}

TEST(Expand, OutputMustStayBelowTheCapacity) {
    // The output always leaves one byte free (for the caller's terminator): 17 bytes
    // need a capacity of 18.
    const std::string text = "hello hello hello";
    const std::string stream = EncodeLzw(text);
    const struct {
        int capacity;
        int result;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {7, 0}, {16, 0}, {17, 0}, {18, 1}, {1000, 1}};
    GuardedExpander expander;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        const auto out = expander.Expand(stream, c.capacity);
        EXPECT_EQ(out.result, c.result);
        EXPECT_TRUE(out.guards_intact);
        EXPECT_EQ(text.compare(0, out.output.size(), out.output), 0);
        // With capacity 0 the bound becomes 1, so nothing may be reported at all.
        EXPECT_LT(out.reported, std::max(c.capacity, 1));
    }
    // The same rule for a literal right after a reset.
    const std::string reset_stream = StreamBuilder().Codes({'a', 'b', kReset, 'c', kEnd}).Bytes();
    // The three bytes "abc" fail at capacity 3 and succeed at capacity 4.
    EXPECT_EQ(expander.Expand(reset_stream, 3).result, 0);
    EXPECT_EQ(expander.Expand(reset_stream, 4).output, "abc");
}

struct HostileCase {
    const char* name;
    std::string stream;
    int result;
    std::string output;
};

TEST(Expand, MalformedStreams) {
    // Worked cases: after 'a', code 259 equals the next free code, so it expands to "a" plus its
    // own first byte ("aa"), giving "aaa". After a reset, 260 is beyond the one code 'c' can
    // define, so decoding stops after "ababc". Six widens take codes from 9 to 15 bits, and a
    // seventh is refused.
    const std::vector<HostileCase> cases = {
        {"code above the next free code", StreamBuilder().Codes({'a', 260, kEnd}).Bytes(), 0, "a"},
        {"code equal to the next free code", StreamBuilder().Codes({'a', 259, kEnd}).Bytes(), 1,
         "aaa"},
        {"first code is a dictionary code", StreamBuilder().Codes({259, kEnd}).Bytes(), 0, ""},
        {"first code is a widen", StreamBuilder().Codes({kWiden, 'a', kEnd}).Bytes(), 0, ""},
        {"first code is a reset", StreamBuilder().Codes({kReset, 'a', kEnd}).Bytes(), 0, ""},
        {"first code after a reset above 255",
         StreamBuilder().Codes({'a', 'b', 'c', kReset, 259, kEnd}).Bytes(), 0, "abc"},
        {"widen right after a reset", StreamBuilder().Codes({'a', kReset, kWiden, 'b'}).Bytes(), 0,
         "a"},
        {"entry from before the reset",
         StreamBuilder().Codes({'a', 'b', 259, kReset, 'c', 260, kEnd}).Bytes(), 0, "ababc"},
        {"six widens reach 15 bits",
         StreamBuilder().Code('a').Repeat(kWiden, 6).Codes({'b', 259, kEnd}).Bytes(), 1, "abab"},
        {"seven widens", StreamBuilder().Code('a').Repeat(kWiden, 7).Codes({'b', kEnd}).Bytes(), 0,
         "a"},
        {"widest code above the next free code",
         StreamBuilder().Code('a').Repeat(kWiden, 6).Codes({32767, kEnd}).Bytes(), 0, "a"},
    };
    GuardedExpander expander;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A capacity of 1000 is above every expected output here, so only the stream rules decide
        // the result.
        const auto out = expander.Expand(c.stream, 1000);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.output, c.output);
        EXPECT_TRUE(out.guards_intact);
    }
}

TEST(Expand, DictionaryMayNotGrowPastItsRoom) {
    // Literals at 15 bits without a reset: each code after the first defines an entry.
    // Entries 259..35070 fit; one more code is refused. Run with the block on every
    // alignment: the full table must stay inside it.
    constexpr int kRoom = 35070 - 259 + 1;
    for (int extra : {0, 1}) {
        StreamBuilder builder;
        // The 'x' and six widens switch codes to 15 bits before the literals begin.
        builder.Code('x').Repeat(kWiden, 6);
        // Each of these literals defines one entry, so kRoom literals use exactly entries
        // 259..35070. extra adds one literal that would need entry 35071.
        for (int i = 0; i < kRoom + extra; ++i) {
            builder.Code('a' + i % 26);
        }
        builder.Code(kEnd);
        for (size_t misalign = 0; misalign < 8; ++misalign) {
            SCOPED_TRACE(::testing::Message() << "extra " << extra << " misalign " << misalign);
            // The same stream is expanded with the state block shifted by 0..7 bytes.
            GuardedExpander expander(misalign);
            const auto out = expander.Expand(builder.Bytes(), 1 << 20);
            EXPECT_EQ(out.result, extra == 0 ? 1 : 0);
            // Both runs report 34813 bytes: the 'x' plus kRoom literals. The refused extra literal
            // adds nothing.
            EXPECT_EQ(out.reported, 1 + kRoom);
            EXPECT_TRUE(out.guards_intact);
        }
    }
}

TEST(Expand, RandomStreamsStayInsideTheirBuffers) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 400);
    std::uniform_int_distribution<int> capacity(0, 3000);
    GuardedExpander expander;
    for (int i = 0; i < 3000; ++i) {
        // Half of them start with a valid stream so that they get past the first codes.
        std::string stream = i % 2 == 0 ? EncodeLzw(lzwtest::MakeQuoteText(i, 300)) : "";
        // Even iterations keep the first half of a valid 300-byte quote stream, and odd ones start
        // empty. Then 0..400 random bytes are appended.
        stream.resize(stream.size() / 2);
        for (int n = length(rng); n > 0; --n) {
            stream += static_cast<char>(byte(rng));
        }
        // Capacities of 0..3000 also cover outputs that do not fit.
        const int cap = capacity(rng);
        const auto out = expander.Expand(stream, cap);
        ASSERT_TRUE(out.guards_intact) << i;
        ASSERT_LT(out.reported, std::max(cap, 1)) << i;
    }
}

TEST(Expand, RejectsInvalidArguments) {
    // The caller provides a raw state block of UNPACKER_STATE_SIZE bytes.
    std::vector<unsigned char> state(UNPACKER_STATE_SIZE);
    const std::string stream = EncodeLzw("abc");
    const auto* in = reinterpret_cast<const unsigned char*>(stream.data());
    const int in_len = static_cast<int>(stream.size());
    unsigned char out[16] = {};
    int len = 16;
    EXPECT_EQ(ExpandInit(state.data()), 0);
    // Each call below breaks one argument: a null length pointer, null state, a negative input
    // length, null input, null output, or a negative capacity. Each must return 0, and where the
    // test checks it, *len is set to 0.
    EXPECT_EQ(ExpandBuffer(state.data(), in, in_len, out, nullptr), 0);
    EXPECT_EQ(ExpandBuffer(nullptr, in, in_len, out, &len), 0);
    EXPECT_EQ(len, 0);
    len = 16;
    EXPECT_EQ(ExpandBuffer(state.data(), in, -1, out, &len), 0);
    len = 16;
    EXPECT_EQ(ExpandBuffer(state.data(), nullptr, in_len, out, &len), 0);
    len = 16;
    EXPECT_EQ(ExpandBuffer(state.data(), in, in_len, nullptr, &len), 0);
    len = -5;
    EXPECT_EQ(ExpandBuffer(state.data(), in, in_len, out, &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(ExpandInit(nullptr), 0);
    len = 16;
    // After all the refused calls, the same state block, initialised once, still expands the
    // stream.
    ASSERT_EQ(ExpandBuffer(state.data(), in, in_len, out, &len), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(len)), "abc");
}

} // namespace
} // namespace velq
