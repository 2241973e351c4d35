// Writers of the compact notation and of compressed lines, read back by the protocol reader.
#include "compressed_line.h"
#include "line_framer.h"
#include "protocol_client.h"
#include "wire_format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace velq::sim {
namespace {

using simtest::ExpandReceivedLine;
using simtest::NumberFromWire;
using simtest::ReaderFramer;

// With 4 decimals, 3.5 gives "3E", 1.05 gives "1M5", 100.25 gives "1PB5" and 12000 gives "12N".
// Values round to the given decimals, so 0.00004 gives "0", 0.00005 gives "0K1" and 2.999999 gives
// "3". The second check rejects separator letters, '[', '|' and lower case, which a reader would
// take as separators or field starts.
TEST(WireNumber, WritesTheCompactForms) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {12000, 4, "12N"},
        {3.5, 4, "3E"},
        {1.05, 4, "1M5"},
        {7.0001, 4, "7K1"},
        {1.55, 4, "1E5"},
        {0, 4, "0"},
        {10, 4, "10"},
        {100, 4, "1P"},
        {120000, 4, "12N0"},
        {0.5, 4, "0E"},
        {-1.55, 4, "-1E5"},
        {100.25, 4, "1PB5"},
        {0.00004, 4, "0"},
        {0.00005, 4, "0K1"},
        {2.999999, 4, "3"},
        {1e300, 4, "0"},
        {0.000694444, 9, "0K694444"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WireNumber(c.value, c.decimals), c.text);
        EXPECT_EQ(
            WireNumber(c.value, c.decimals).find_first_of("QRSTUVWXYZ[|abcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
    }
}

// The fixed seed makes the run repeatable. Every third value is scaled down to cover small
// numbers, and the tolerance is half a unit of the fourth decimal.
TEST(WireNumber, RoundTripsThroughTheReader) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(-50000, 50000);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::round(dist(rng) * 10000) / 10000 * (i % 3 == 0 ? 0.001 : 1);
        const double back = NumberFromWire(WireNumber(v, 4));
        ASSERT_NEAR(back, v, 0.00005 + 1e-9) << WireNumber(v, 4);
    }
}

TEST(WireNumber, MultiValuesFoldAndExpand) {
    const std::vector<std::string> values = {"12E5", "100", "0", "-3", "@5", "7K1"};
    const std::string folded = JoinMultiValue(values);
    // Joining gives "12E5|100|0|-3|@5|7K1", then "|1" folds to 'R', "|0" to 'Q', "|@" to '[' and
    // "|7" to 'X'.
    EXPECT_EQ(folded, "12E5R00Q|-3[5XK1"); // only "|-" stays a bar
    EXPECT_EQ(simtest::MultiValues(folded), values);
}

TEST(TimeField, ReadsBackAsSevenCharacters) {
    std::string out;
    AppendTimeField(out, 2024, 1, 15, 10, 0, 0);
    // Seven characters for 2024-01-15 10:00:00.
    EXPECT_EQ(out, "bJ@@O1F");
    out.clear();
    AppendTimeField(out, 2031, 12, 31, 23, 59, 33); // 'a' as the second byte is payload
    // The second byte is 'a' here; the reader cuts the 'b' field by its length, so the record
    // keeps a 6-byte payload followed by the 'r' field instead of a new record.
    const auto records = simtest::CutQuoteLine("aXX_A" + out + "r1");
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].fields.size(), 2u);
    EXPECT_EQ(records[0].fields[0].second.size(), 6u);
    EXPECT_EQ(records[0].fields[1].first, "r");
}

// Random payloads heavy in the bytes the framing cares about, sent as a stream cut at random
// places, come out of the reader exactly.
TEST(CompressedLine, SurvivesReaderFramingInRandomPieces) {
    std::mt19937 rng(11);
    const char special[] = {'\r', '\n', '\\', '\0', '#', '@', '1'};
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string t = "a11_X";
        const int n = 1 + static_cast<int>(rng() % 3000);
        for (int k = 0; k < n; ++k)
            t.push_back(rng() % 3 == 0 ? special[rng() % sizeof special]
                                       : static_cast<char>(rng() % 256));
        texts.push_back(t);
    }
    // Even lines are checksummed and odd ones unchecked, each followed by CRLF. Pieces of 1 to 900
    // bytes split CRs, LFs and checksum bytes across Feed calls.
    std::string stream;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        stream += i % 2 == 0 ? MakeChecksummedLine(texts[i]) : MakeUncheckedLine(texts[i]);
        stream += "\r\n";
    }
    ReaderFramer framer;
    std::vector<std::string> got;
    std::size_t pos = 0;
    std::string line;
    while (pos < stream.size()) {
        const std::size_t piece = std::min<std::size_t>(1 + rng() % 900, stream.size() - pos);
        framer.Feed(std::string_view(stream).substr(pos, piece));
        pos += piece;
        while (framer.Next(line)) {
            if (!line.empty() && line[0] == '\n')
                line.erase(0, 1); // an LF that came in the next piece
            const auto text = ExpandReceivedLine(line);
            ASSERT_TRUE(text.has_value()) << "line " << got.size();
            got.push_back(*text);
        }
    }
    EXPECT_EQ(got, texts);
}

TEST(CompressedLine, CorruptChecksumIsDropped) {
    const std::string text = "a11_ABCr1E5f1E4";
    EXPECT_EQ(ExpandReceivedLine(MakeChecksummedLine(text)), text);
    // true as second argument writes a wrong checksum, and the reader must drop the line rather
    // than return garbage.
    EXPECT_FALSE(ExpandReceivedLine(MakeChecksummedLine(text, true)).has_value());
}

TEST(CompressedLine, EscapesOnlyCrAndBackslash) {
    // LF and NUL pass through unchanged; only CR becomes "\1" and backslash becomes "\\".
    EXPECT_EQ(EscapeCompressedPayload(std::string("a\rb\\c\nd\0e", 9)),
              std::string("a\\1b\\\\c\nd\0e", 11));
}

TEST(ClientLineFramer, CutsCrLfCrAndLf) {
    // With a limit of 16, a line ends at CR, LF or CRLF, even when CR and LF arrive in different
    // pieces, and no empty line is produced. The line that grows past 16 characters is dropped and
    // counted once.
    ClientLineFramer framer(16);
    std::vector<std::string> lines;
    std::string line;
    for (const std::string_view piece :
         {"ECHO a\r", "\nECHO b\rECHO", " c\n\r\nTOO-LONG-LINE-HERE-", "AND-MORE\rok\r"}) {
        framer.Feed(piece);
        while (framer.Next(line))
            lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"ECHO a", "ECHO b", "ECHO c", "ok"}));
    EXPECT_EQ(framer.discarded_lines(), 1u);
}

} // namespace
} // namespace velq::sim
