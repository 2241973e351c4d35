// The pieces of a compressed line: checksum, escapes and expansion, on their own.
#include "base/crc.h"
#include "service/compressed_line.h"
#include "unpacker/lzw_encoder.h"

#include <gtest/gtest.h>
#include <random>

namespace velq {
namespace {

// 0x6F91 is the catalogue check value for "123456789". Lengths 0 to 70 with seeded random bytes
// cover every tail length past the wide blocks, and the 0x1234 call checks a non-default start
// value.
TEST(CompressedLine, WideChecksumEqualsTheByteWiseOne) {
    EXPECT_EQ(Crc16Mcrf4xxWide("123456789"), 0x6F91); // the catalogue's check value
    std::mt19937 rng(7);
    std::string data;
    for (std::size_t length = 0; length <= 70; ++length) {
        SCOPED_TRACE(length);
        data.resize(length);
        for (char& c : data)
            c = static_cast<char>(rng());
        EXPECT_EQ(Crc16Mcrf4xxWide(data), Crc16Mcrf4xx(data));
        EXPECT_EQ(Crc16Mcrf4xxWide(data, 0x1234), Crc16Mcrf4xx(data, 0x1234));
    }
}

// "\1" becomes CR and "\\\\" a backslash; a lone trailing backslash or any other escape fails the
// whole payload.
TEST(CompressedLine, Escapes) {
    const struct {
        const char* payload;
        bool ok;
        const char* text;
    } cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"a\\1b\\\\c", true, "a\rb\\c"},
        {"\\1\\1", true, "\r\r"},
        {"ends in a lone backslash\\", false, ""},
        {"bad \\2 escape", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        std::string out;
        EXPECT_EQ(UnescapePayload(c.payload, out), c.ok);
        if (c.ok)
            EXPECT_EQ(out, c.text);
    }
}

// Builds both line forms by hand: LZW-encode, then escape CR and backslash, the inverse of
// UnescapePayload. The "#" form adds the CRC-16 of the escaped payload, low byte first; the "@"
// form has no checksum.
TEST(CompressedLine, BothFormsExpandToTheText) {
    const std::string text = "a11_ABCr1E5f1E4" + std::string(300, 'x');
    std::string escaped;
    for (char c : EncodeLzw(text)) {
        if (c == '\r')
            escaped += "\\1";
        else if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    const std::uint16_t crc = Crc16Mcrf4xx(escaped);
    const std::string hash =
        std::string("#") + static_cast<char>(crc & 0xFF) + static_cast<char>(crc >> 8) + escaped;
    LineExpander expander;
    std::string_view view;
    // The string_view and std::string outputs must give the same text.
    ASSERT_EQ(expander.Expand(hash, view), ExpandStatus::Ok);
    EXPECT_EQ(view, text);
    std::string copy;
    ASSERT_EQ(expander.Expand("@" + escaped, copy), ExpandStatus::Ok);
    EXPECT_EQ(copy, text);
    std::string broken = hash;
    // Flipping one bit of the checksum's low byte must give BadChecksum and leave the view empty.
    broken[1] = static_cast<char>(broken[1] ^ 1);
    EXPECT_EQ(expander.Expand(broken, view), ExpandStatus::BadChecksum);
    EXPECT_TRUE(view.empty());
}

} // namespace
} // namespace velq
