/*
 * Table-driven boundary tests for IsSafeName, IsSafeCode and SafeChildPath. Each row pairs a
 * label, shown through SCOPED_TRACE when a check fails, with an input and the expected verdict.
 * The rows sit on both sides of each limit: lengths 200 and 201 for names, 64 and 65 for codes,
 * and the bytes just below and just above blank and DEL.
 */
#include "base/name_guard.h"

#include <gtest/gtest.h>
#include <string>

namespace velq {
namespace {

struct GuardCase {
    const char* name; // what the row shows
    // A std::string, so rows can hold an embedded NUL and generated long strings.
    std::string text;
    bool safe;
};

TEST(IsSafeName, Boundaries) {
    const GuardCase cases[] = {
        {"one byte", "a", true},
        {"empty", "", false},
        {"200 bytes, the longest", std::string(200, 'x'), true},
        {"201 bytes, one too many", std::string(201, 'x'), false},
        {"ordinary table name", "Titoli preferiti.tbx", true},
        {"cp1252 letters", "Citt\xE0 \x80", true},
        {"inner blank", "a b", true},
        {"dots inside", "a..b", true},
        {"leading dot", ".hidden", true},
        {"dot", ".", false},
        {"dot dot", "..", false},
        {"leading blank", " a", false},
        {"trailing blank", "a ", false},
        {"slash", "a/b", false},
        {"parent path", "../etc", false},
        {"backslash", "a\\b", false},
        {"colon", "c:x", false},
        {"pipe", "a|b", false},
        {"star", "a*", false},
        {"question mark", "a?", false},
        {"double quote", "a\"b", false},
        {"less than", "a<b", false},
        {"greater than", "a>b", false},
        {"0x1F control, just below blank", "a\x1F", false},
        {"0x20 blank inside", "a b", true},
        {"tab", "a\tb", false},
        {"line feed", "a\nb", false},
        {"NUL", std::string("a\0b", 3), false},
        {"0x7E tilde, just below DEL", "a~", true},
        {"0x7F DEL", "a\x7F", false},
        {"0x80, just above DEL", "a\x80", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeName(c.text), c.safe);
    }
}

TEST(IsSafeCode, Boundaries) {
    // Codes are stricter: only '!' through '~', minus the listed punctuation, so blanks and high
    // bytes fail. '/' and '@' pass here, although names reject '/'.
    const GuardCase cases[] = {
        {"one byte", "A", true},
        {"empty", "", false},
        {"64 bytes, the longest", std::string(64, 'Z'), true},
        {"65 bytes, one too many", std::string(65, 'Z'), false},
        {"ordinary code", "FTSEMIB.MI", true},
        {"dash, plus, dot, at, slash", "A-B+C.D@E/F", true},
        {"0x21 bang, just above blank", "!", true},
        {"blank", "A B", false},
        {"0x7E tilde", "~", true},
        {"0x7F DEL", "A\x7F", false},
        {"0x80 high byte", "A\x80", false},
        {"control", "A\x01", false},
        {"CR", "A\r", false},
        {"pipe", "A|B", false},
        {"comma", "A,B", false},
        {"semicolon", "A;B", false},
        {"double quote", "A\"B", false},
        {"single quote", "A'B", false},
        {"less than", "A<B", false},
        {"greater than", "A>B", false},
        {"backslash", "A\\B", false},
        {"open brace", "{A", false},
        {"close brace", "A}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeCode(c.text), c.safe);
    }
}

TEST(SafeChildPath, StaysInsideTheFolder) {
    const std::filesystem::path folder = "/data/user/tabelle";
    EXPECT_EQ(SafeChildPath(folder, "Preferiti.tbx"), folder / "Preferiti.tbx");
    // Each of these inputs is refused: empty, '.', '..', anything with a separator, and an
    // absolute path.
    for (const char* bad : {"..", "../x", "/etc/passwd", "a/b", "", "."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SafeChildPath(folder, bad).has_value());
    }
}

} // namespace
} // namespace velq
