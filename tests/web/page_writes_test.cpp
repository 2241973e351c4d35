// Writes gathered between two frames become one script, later values replacing earlier ones.
#include "web/page_writes.h"

#include "web/json_text.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Writes are keyed by target and property. The second SetText on CO_ULTIMO replaces "1,1" with
// "1,2" in its first slot, before CO_VAR. SetClass on CO_VAR is another property, which makes 3
// writes.
TEST(PageWrites, LaterWriteOfTheSamePropertyReplacesTheEarlierInPlace) {
    PageWrites w;
    w.SetText(PageTarget::Id("CO_ULTIMO"), "1,1");
    w.SetText(PageTarget::Id("CO_VAR"), "0,5");
    w.SetText(PageTarget::Id("CO_ULTIMO"), "1,2");
    w.SetClass(PageTarget::Id("CO_VAR"), "val perc-up"); // another property: its own write
    EXPECT_EQ(w.size(), 3u);
    // TakeScript empties the queue, so the second call gives an empty string.
    const std::string script = w.TakeScript();
    EXPECT_EQ(Count(script, "textContent="), 2u);
    EXPECT_NE(script.find("\"1,2\""), std::string::npos);
    EXPECT_EQ(script.find("\"1,1\""), std::string::npos);
    EXPECT_LT(script.find("CO_ULTIMO"), script.find("CO_VAR")); // first place kept
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(w.TakeScript(), "");
}

// Cells differ by table, row and column. One image cell holds three writes (source, visibility,
// display), for 5 in all.
TEST(PageWrites, CellsAndImagesAreTheirOwnTargets) {
    PageWrites w;
    w.SetText(PageTarget::Cell("bid_ask", 4, 2), "-");
    w.SetText(PageTarget::Cell("bid_ask", 4, 3), "-");
    w.SetImageSource(PageTarget::CellImage("price", 1, 2), "up.gif");
    w.SetStyle(PageTarget::CellImage("price", 1, 2), PageStyle::Visibility, "visible");
    w.SetStyle(PageTarget::CellImage("price", 1, 2), PageStyle::Display, "inline");
    EXPECT_EQ(w.size(), 5u);
    const std::string script = w.TakeScript();
    // Each write is expected as its own statement that assigns x and sets the property only when x
    // is found.
    EXPECT_NE(script.find("x=c(\"bid_ask\",4,3);if(x)x.textContent=\"-\";"), std::string::npos);
    EXPECT_NE(script.find("x=m(\"price\",1,2);if(x)x.style.display=\"inline\";"),
              std::string::npos);
}

// The constructor's list names the callable functions. "bad name" is on the list but fails
// IsFunctionName, so Call refuses it just as it refuses the unlisted "alert".
TEST(PageWrites, OnlyListedFunctionsRunAndCallsKeepTheirOrder) {
    PageWrites w({"setLock", "bad name", "a.b"});
    EXPECT_FALSE(w.Call("alert", {"x"}));
    EXPECT_FALSE(w.Call("bad name", {}));
    w.SetText(PageTarget::Id("x"), "1");
    EXPECT_TRUE(w.Call("setLock", {"locked"}));
    // A call ends merging: this write stays a separate write after setLock, so the script order is
    // "1", the call, "2".
    w.SetText(PageTarget::Id("x"), "2"); // after the call: not merged into the write before
    EXPECT_TRUE(w.Call("a.b", {}));
    const std::string script = w.TakeScript();
    const auto one = script.find("\"1\""), call = script.find("f(\"setLock\")"),
               two = script.find("\"2\"");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(call, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, call);
    EXPECT_LT(call, two);
    EXPECT_NE(script.find("x(\"locked\")"), std::string::npos);
}

// A name is made of dot-separated parts, each not starting with a digit, with no empty part and no
// spaces, brackets, quotes, semicolons or hyphens. A name of 65 characters is refused for its
// length.
TEST(PageWrites, FunctionNames) {
    for (const char* good : {"f", "_x1", "$", "news.add", "a.b.c"})
        EXPECT_TRUE(PageWrites::IsFunctionName(good)) << good;
    for (const char* bad : {"", "1a", "a.", ".a", "a..b", "a b", "a(1)", "a;b", "a-b",
                            "alert('x')"})
        EXPECT_FALSE(PageWrites::IsFunctionName(bad)) << bad;
    EXPECT_FALSE(PageWrites::IsFunctionName(std::string(65, 'a')));
}

// The id and the value carry quotes, a newline and a closing script tag. Both must appear only as
// JsonString literals, and the raw "</script>" must be absent, so JsonString's output is expected
// to escape it.
TEST(PageWrites, ValuesCannotLeaveTheirLiteral) {
    PageWrites w;
    const std::string id = "a\");alert(1);//", value = "\");alert(2);//\n</script>";
    w.SetText(PageTarget::Id(id), value);
    const std::string script = w.TakeScript();
    EXPECT_NE(script.find("x=e(" + JsonString(id) + ");if(x)x.textContent=" + JsonString(value) +
                          ";"),
              std::string::npos);
    EXPECT_EQ(script.find("</script>"), std::string::npos);
}

} // namespace
} // namespace velq
