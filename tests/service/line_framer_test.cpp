/*
 * Checks a framer that cuts a byte stream into lines, however the bytes are split across reads. A
 * CR ends a line, and one LF right after it is dropped, even when that LF comes in the next read.
 * An LF alone is data. In a line starting with '#', the two bytes after the '#' are a checksum and
 * never end the line. Lines longer than kMaxLine are flagged with their full length and keep only
 * kMaxLine bytes of text.
 */
#include "service/line_framer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velq {
namespace {

// Feeds each read in turn and drains every complete line after it, writing an overlong line as its
// length so the expected lists can name it.
std::vector<std::string> Cut(const std::vector<std::string>& reads) {
    LineFramer f;
    std::vector<std::string> out;
    FramedLine line;
    for (const auto& r : reads) {
        f.Feed(r);
        while (f.Next(line))
            out.push_back(line.overlong ? "<overlong " + std::to_string(line.length) + ">"
                                        : line.text);
    }
    return out;
}

std::vector<std::string> OneByteReads(const std::string& s) {
    std::vector<std::string> out;
    for (char c : s)
        out.emplace_back(1, c);
    return out;
}

struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
};

TEST(LineFramer, Cases) {
    // Here '#' is followed by two checksum bytes that are both CR, then the payload, so the framer
    // must not end the line at either CR.
    const std::string hash_with_cr = std::string("#\r\rpayload");
    const Case cases[] = {
        {"CR LF and CR alone each end one line", {"a\r\nb\rc\r\n"}, {"a", "b", "c"}},
        {"LF arriving in the next read is still dropped", {"a\r", "\nb\r\n"}, {"a", "b"}},
        {"LF alone does not end a line", {"a\nb\r"}, {"a\nb"}},
        {"empty lines are lines", {"\r\n\r\n"}, {"", ""}},
        {"a '#' line whose checksum bytes are CR",
         {hash_with_cr + "\r\nnext\r\n"},
         {hash_with_cr, "next"}},
        {"a '#' line split after its checksum", {"#\r", "\rpay", "load\r\n"}, {hash_with_cr}},
        {"two LFs: only the first is dropped", {"a\r\n\nb\r"}, {"a", "\nb"}},
        {"incomplete line waits", {"abc"}, {}},
        {"a read of many lines, the last one ending in the next read",
         {"a\r\nb\r\n#\r\r\rc", "d\r\ne\r"},
         {"a", "b", "#\r\r", "cd", "e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cut(c.reads), c.lines);
    }
}

TEST(LineFramer, OneByteReadsGiveTheSameLines) {
    const std::string stream = "welcome x:1 [] T\r\n#\r\n\rzz\r\nabc\rdef\r\n";
    // In this stream the CR and LF after '#' are its checksum bytes, so the next CR ends the line
    // as "#" CR LF, and no LF is dropped before zz.
    EXPECT_EQ(Cut(OneByteReads(stream)), Cut({stream}));
    EXPECT_EQ(Cut({stream}),
              (std::vector<std::string>{"welcome x:1 [] T", "#\r\n", "zz", "abc", "def"}));
}

TEST(LineFramer, OverlongLineIsFlaggedAndMemoryStaysBounded) {
    LineFramer f;
    const std::string chunk(10000, 'x');
    for (int i = 0; i < 4; ++i) {
        f.Feed(chunk);
        FramedLine l;
        EXPECT_FALSE(f.Next(l));
        EXPECT_LE(f.Pending(), LineFramer::kMaxLine);
    }
    f.Feed("\r\nok\r\n");
    FramedLine l;
    ASSERT_TRUE(f.Next(l));
    EXPECT_TRUE(l.overlong);
    // The length counts all 4 × 10000 bytes, though only kMaxLine of them were kept.
    EXPECT_EQ(l.length, 40000u);
    EXPECT_EQ(l.text.size(), LineFramer::kMaxLine);
    ASSERT_TRUE(f.Next(l));
    EXPECT_FALSE(l.overlong);
    EXPECT_EQ(l.text, "ok");
}

TEST(LineFramer, LineOfExactlyTheLimitIsWhole) {
    const std::string line(LineFramer::kMaxLine, 'y');
    LineFramer f;
    f.Feed(line + "\r");
    FramedLine l;
    ASSERT_TRUE(f.Next(l));
    EXPECT_FALSE(l.overlong);
    EXPECT_EQ(l.text, line);
}

TEST(LineFramer, ResetForgetsPendingBytesAndTheLateLf) {
    LineFramer f;
    f.Feed("a\r");
    FramedLine l;
    ASSERT_TRUE(f.Next(l));
    f.Feed("partial");
    f.Reset();
    // After Reset this LF starts a new stream and is kept as data, and the bytes of "partial" are
    // gone from the line.
    f.Feed("\nb\r");
    ASSERT_TRUE(f.Next(l));
    EXPECT_EQ(l.text, "\nb"); // a new stream: its first LF is data
}

} // namespace
} // namespace velq
