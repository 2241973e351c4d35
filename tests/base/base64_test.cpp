#include "base/base64.h"

#include <gtest/gtest.h>
#include <string>

namespace velq {
namespace {

struct Vector {
    const char* plain;
    const char* encoded;
};

TEST(Base64, Rfc4648Vectors) {
    const Vector vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.plain);
        EXPECT_EQ(Base64Encode(v.plain), v.encoded);
        EXPECT_EQ(Base64Decode(v.encoded), std::optional<std::string>(v.plain));
    }
}

TEST(Base64, AllByteValuesRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    for (std::size_t len = 0; len <= bytes.size(); len += 37) {
        const std::string part = bytes.substr(bytes.size() - len);
        EXPECT_EQ(Base64Decode(Base64Encode(part)), part);
    }
    EXPECT_EQ(Base64Encode("\xfb\xff"), "+/8=");
}

TEST(Base64, AcceptedVariants) {
    const Vector accepted[] = {
        {"foobar", "Zm9v\r\nYmFy"},    // line breaks between quads
        {"foobar", " Zm 9v\tYmFy \n"}, // blanks and tabs anywhere
        {"f", "Zg"},                   // missing final padding
        {"fo", "Zm8"},
        {"f", "Zg=\r\n="}, // padding split by a line break
    };
    for (const auto& v : accepted) {
        SCOPED_TRACE(v.encoded);
        EXPECT_EQ(Base64Decode(v.encoded), std::optional<std::string>(v.plain));
    }
}

TEST(Base64, MalformedInputIsRejected) {
    const char* malformed[] = {
        "Z",     // one symbol cannot make a byte
        "Zm9vY", // one symbol past whole quads
        "Zm9v=", // padding after a whole quad
        "Zg===", // too much padding
        "Zm8==", // padding that overshoots the quad
        "=",        "====",
        "Zg==Zg==", // data after padding
        "Zm9v!",    // byte outside the alphabet
        "Zm9v-_",   // URL-safe alphabet is not this one
        "Zm9v\xc3", // high byte
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Base64Decode(text).has_value());
    }
    EXPECT_FALSE(Base64Decode(std::string_view("Zm\0v", 4)).has_value());
}

} // namespace
} // namespace velq
