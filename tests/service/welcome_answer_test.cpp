/*
 * Checks that ParseWelcomeAnswer fills a WelcomeAnswer from an answer line of the form "welcome
 * host:port [parameters] token", and that each malformed line is refused with a reason written to
 * `why`.
 */
#include "service/welcome_answer.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(WelcomeAnswer, ValidAnswers) {
    WelcomeAnswer a;
    std::string why;
    ASSERT_TRUE(ParseWelcomeAnswer("welcome host:9100 [] T", a, why)) << why;
    EXPECT_EQ(a.data_host, "host");
    EXPECT_EQ(a.data_port, 9100);
    EXPECT_TRUE(a.parameters.empty());
    EXPECT_EQ(a.token, "T");

    // The keyword matches in any case, a port that is not a number gives 9001, the bracket content
    // is split at '|', and the token keeps its inner blank but loses the trailing one.
    ASSERT_TRUE(ParseWelcomeAnswer("WELCOME h:x [_A=1|b=http://u|_XDDE=abc]  tok en ", a, why));
    EXPECT_EQ(a.data_port, 9001); // not a number
    EXPECT_EQ(a.parameters, (std::vector<std::string>{"_A=1", "b=http://u", "_XDDE=abc"}));
    EXPECT_EQ(a.private_profile, "_XDDE=ab");
    EXPECT_EQ(a.token, "tok en");
}

TEST(WelcomeAnswer, MalformedAnswers) {
    const char* bad[] = {
        "welcome host [x=1] T",  // no colon in the address
        "welcome host:1",        // no blank after the address
        "welcome host:1 [x=1 T", // no ']'
        "welcome host:1 x=1] T", // no '['
        "welcome :1 [] T",       // empty host
        "hello host:1 [] T",     // not a welcome
        "welcome ",              // nothing
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        WelcomeAnswer a;
        std::string why;
        // Each refusal must also leave a non-empty reason, so a caller always has something to
        // log.
        EXPECT_FALSE(ParseWelcomeAnswer(line, a, why));
        EXPECT_FALSE(why.empty());
    }
}

} // namespace
} // namespace velq
