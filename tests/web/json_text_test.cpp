// Values reach pages as string literals: nothing may end the literal or the script.
#include "web/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace velq {
namespace {

// QJsonDocument parses only an array or object at top level, so the literal is wrapped in [] and
// read back as element 0; a parse error fails the test.
QString ReadBack(const std::string& literal) {
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + literal + "]"), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << literal;
    return doc.array().at(0).toString();
}

TEST(JsonText, EscapesAndRoundTrips) {
    struct Case {
        const char* name;
        std::string in;
        std::string literal;
    };
    // The backslash before / keeps "</script>" from closing a script element, and U+2028 and
    // U+2029 are escaped too. Accented UTF-8 passes unchanged. Each literal must also parse back
    // to its input.
    const Case cases[] = {
        {"plain", "1.234,5", "\"1.234,5\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"closing script tag", "</script>", "\"<\\/script>\""},
        {"named controls", "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {"other control and DEL", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {"nul", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"line separators", "x\xE2\x80\xA8y\xE2\x80\xA9", "\"x\\u2028y\\u2029\""},
        {"accented kept", "Profondit\xC3\xA0", "\"Profondit\xC3\xA0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonString(c.in), c.literal);
        EXPECT_EQ(ReadBack(JsonString(c.in)), QString::fromUtf8(c.in.data(), c.in.size()));
    }
}

TEST(JsonText, InvalidUtf8BecomesReplacementCharacter) {
    // A lone cp1252 byte, a cut sequence, an overlong slash and a surrogate.
    for (const std::string& bad : {std::string("\xE0"), std::string("\xE2\x80"),
                                  std::string("\xC0\xAF"), std::string("\xED\xA0\x80")}) {
        const std::string literal = JsonString("a" + bad + "b");
        EXPECT_EQ(ReadBack(literal).front(), QChar('a'));
        EXPECT_TRUE(ReadBack(literal).contains(QChar(0xFFFD))) << literal;
        EXPECT_FALSE(IsValidUtf8(bad));
    }
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80 ok"));
}

} // namespace
} // namespace velq
