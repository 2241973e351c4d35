// velq-tail's command line and its two output forms, without a session.
#include "quotes/quote_decoder.h"
#include "tail_options.h"
#include "update_printer.h"

#include <gtest/gtest.h>

namespace velq::tail {
namespace {

// Both -s VALUE and --server=VALUE add a server, kept in the order given. "ann@DOM" is split at
// '@' into user and domain, and the words after the options are the codes.
TEST(TailOptions, ReadsWhatAUserTypes) {
    TailOptions o;
    std::string error;
    ASSERT_TRUE(ParseTailOptions({"-s", "h:1", "--server=127.0.0.1:9901", "--user", "ann@DOM", "-n",
                                  "5", "--json", "--book", "11_A", "11_B!", "11_A"},
                                 o, error))
        << error;
    EXPECT_EQ(o.servers, (std::vector<std::string>{"h:1", "127.0.0.1:9901"}));
    EXPECT_EQ(o.user, "ann");
    EXPECT_EQ(o.domain, "DOM");
    EXPECT_EQ(o.count, 5u);
    EXPECT_TRUE(o.json);
    // --book for all; a repeated code is asked once.
    EXPECT_EQ(SubscriptionCodes(o), (std::vector<std::string>{"11_A!", "11_B!"}));
    // Only when there are codes is "-*" followed by ",+" and the codes joined with commas; with no
    // codes the line ends at "-*".
    EXPECT_EQ(FullSubscriptionLine("AS", SubscriptionCodes(o)), "AS-*,+11_A!,11_B!");
    EXPECT_EQ(FullSubscriptionLine("YS", {}), "YS-*");
}

// Each refused code contains something that has a meaning in the subscription line: ',', '+', '-',
// '*', '|', a space or a doubled '!'. The empty code is refused too, while a single trailing '!'
// is allowed.
TEST(TailOptions, CodesThatWouldChangeTheSubscriptionLineAreRefused) {
    for (const char* code :
         {"11_A,11_B", "+11_A", "-11_A", "*", "11_*", "A!B", "a b", "x|y", "11_A!!", ""}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(IsSubscribableCode(code));
    }
    for (const char* code : {"11_TAALN", "FC_FVXG6", "12_ABC~", "11_A!"})
        EXPECT_TRUE(IsSubscribableCode(code)) << code;
}

class Collect {
public:
    std::function<void(std::string_view)> Out() {
        return [this](std::string_view t) { text += t; };
    }
    std::string text;
};

// Each decoded field becomes one line of five tab-separated columns: code, field name, wire value,
// display text and mark. With QuoteFormatter(',', '.') the wire value 12000.1 displays as
// 12.000,1. Records() counts the quote line once, however many fields it produced.
TEST(UpdatePrinter, TabSeparatedColumns) {
    DecodeContext ctx;
    ctx.now = 45306.5; // 2024-01-15
    ctx.formatter = QuoteFormatter(',', '.');
    ctx.columns.emplace_back("CO_MARKET", QuoteColumnKind::Text);
    Collect out;
    UpdatePrinter p(false, ctx, out.Out());
    DecodeQuoteLine("a11_ABCbJ@@O1Fr12NAvNwIIT0001\tXzL3Fx01MTA", p, ctx);
    EXPECT_EQ(out.text, "11_ABC\tTradeTime\t2024-01-15 10:00:00\t10:00:00\t\n"
                        "11_ABC\tLast\t12000.1\t12.000,1\t+\n"
                        "11_ABC\tPhase\tN\tNegoziazione\tN\n"
                        "11_ABC\tIsin\tIT0001 X\tIT0001 X\t\n"
                        "11_ABC\tLevelInfo\t3\t\tF3\n"
                        "11_ABC\tGeneric\tMTA\tMTA\tCO_MARKET\n");
    EXPECT_EQ(p.Records(), 1u);
}

// With SetLimit(1), one record is written and LimitReached() then reports true.
TEST(UpdatePrinter, JsonLinesAndTheRecordLimit) {
    DecodeContext ctx;
    Collect out;
    UpdatePrinter p(true, ctx, out.Out());
    p.SetLimit(1);
    DecodeQuoteLine("aX\"\x80r1E5aYr2", p, ctx);
    EXPECT_EQ(out.text, "{\"code\":\"X\\\"\xE2\x82\xAC\",\"field\":\"Last\",\"column\":"
                        "\"CO_PREZZO\",\"value\":1.55,\"text\":\"1.55\",\"mark\":\"+\"}\n");
    EXPECT_TRUE(p.LimitReached());

    std::string escaped;
    AppendJsonEscaped(escaped, "a\"b\\c\n\x01");
    EXPECT_EQ(escaped, "a\\\"b\\\\c\\u000a\\u0001");
}

} // namespace
} // namespace velq::tail
