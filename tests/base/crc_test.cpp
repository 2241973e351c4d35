/*
 * Checks both CRC routines against fixed known answers. Both can be computed in pieces: the second
 * argument takes an earlier result, so one buffer split across two calls must equal a single call.
 * Crc32Raw leaves out the final inversion, so its complement is the usual CRC-32.
 */
#include "base/crc.h"

#include <gtest/gtest.h>
#include <string>

namespace velq {
namespace {

TEST(Crc16Mcrf4xx, KnownAnswers) {
    EXPECT_EQ(Crc16Mcrf4xx("123456789"), 0x6F91);
    // An empty input returns 0xFFFF.
    EXPECT_EQ(Crc16Mcrf4xx(""), 0xFFFF);
}

TEST(Crc16Mcrf4xx, CarriesAcrossCalls) {
    const std::string data = "QUOTE|FTSEMIB|12.5|\x80\xff";
    // Every split point from 0 to the full size is tried. At cut 0 the seed is Crc16Mcrf4xx(""),
    // which must behave like the default start.
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string_view view(data);
        EXPECT_EQ(Crc16Mcrf4xx(view.substr(cut), Crc16Mcrf4xx(view.substr(0, cut))),
                  Crc16Mcrf4xx(data));
    }
}

TEST(Crc32Raw, KnownAnswers) {
    // The common CRC-32 of "123456789" is 0xCBF43926; the raw form skips the final XOR.
    EXPECT_EQ(Crc32Raw("123456789"), 0x340BC6D9u);
    EXPECT_EQ(~Crc32Raw("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32Raw(""), 0xFFFFFFFFu);
    EXPECT_EQ(~Crc32Raw("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32Raw, ByteStepMatchesWholeBuffer) {
    const std::string data = "01012025\x01\x7f\x80\xfe";
    // All ones is also what Crc32Raw("") returns, so stepping byte by byte from here matches the
    // one-call form.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data)
        crc = Crc32RawByte(crc, c);
    EXPECT_EQ(crc, Crc32Raw(data));
    EXPECT_EQ(Crc32Raw(std::string_view(data).substr(4), Crc32Raw(data.substr(0, 4))),
              Crc32Raw(data));
}

} // namespace
} // namespace velq
