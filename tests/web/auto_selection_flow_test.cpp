// The "Titoli" page's verify-then-close, driven the way the page and the user drive it.
#include "tables/ui/auto_selection_flow.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

using Kind = AutoSelectionEvent::Kind;
using State = AutoSelectionFlow::State;

AutoSelectionEvent Selection(long long count, std::string criterion) {
    return {Kind::Selection, count, std::move(criterion)};
}
using Scripts = std::vector<std::string>;

// A non-empty initial criterion ticks the box, so loading the page unmasks it and OK sends
// verifySelection() instead of closing. A second OK sends nothing and FilterChange is no answer.
// The Selection answer closes, and its criterion replaces the old one.
TEST(AutoSelectionFlow, OkWithTheBoxTickedVerifiesThenClosesOnTheAnswer) {
    AutoSelectionFlow flow("MKT=11", 5000);
    EXPECT_TRUE(flow.Ticked());
    EXPECT_EQ(flow.PageLoaded(true).scripts, Scripts{"showMask(false);"});
    const auto ok = flow.OkPressed();
    EXPECT_EQ(ok.scripts, Scripts{"verifySelection();"});
    EXPECT_FALSE(ok.close_with_ok) << "not before the page answered";
    EXPECT_EQ(flow.Current(), State::Verifying);
    EXPECT_TRUE(flow.OkPressed().scripts.empty()) << "asked once";
    EXPECT_FALSE(flow.Answer({Kind::FilterChange, 0, {}}).close_with_ok);
    EXPECT_EQ(flow.Current(), State::Verifying) << "filterChange is not an answer";
    const auto answer = flow.Answer(Selection(42, "MKT=11;TXT=AL"));
    EXPECT_TRUE(answer.close_with_ok);
    EXPECT_EQ(flow.Criterion(), "MKT=11;TXT=AL");
    EXPECT_EQ(flow.Current(), State::Closed);
}

TEST(AutoSelectionFlow, AnswersWhileVerifying) {
    struct Case {
        const char* name;
        AutoSelectionEvent answer;
        bool closes;
        bool shows_page;
        bool message;
    };
    // With a maximum of 100, a count of 100 still closes and 101 does not. Other closes on the
    // criterion already known; Refused does not. An answer that does not close brings the flow
    // back to Editing and shows the page with a message.
    const Case cases[] = {
        {"count at the maximum", Selection(100, "X"), true, false, false},
        {"count one over the maximum", Selection(101, "X"), false, true, true},
        {"other text with the known criterion", {Kind::Other, 0, {}}, true, false, false},
        {"refused criterion", {Kind::Refused, 0, {}}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoSelectionFlow flow("OLD", 100);
        flow.PageLoaded(true);
        flow.OkPressed();
        const auto step = flow.Answer(c.answer);
        EXPECT_EQ(step.close_with_ok, c.closes);
        EXPECT_EQ(step.show_page, c.shows_page);
        EXPECT_EQ(!step.message.empty(), c.message);
        EXPECT_EQ(flow.Current(), c.closes ? State::Closed : State::Editing);
    }
}

// An empty criterion leaves the box unticked and the page masked. OK is enabled then, but not once
// the box is ticked without a criterion. A Selection answer ticks the box and unmasks the page
// without closing, because OK was not pressed.
TEST(AutoSelectionFlow, AnAnswerTicksTheBoxAndUnmasksThePage) {
    AutoSelectionFlow flow("", 5000);
    EXPECT_EQ(flow.PageLoaded(true).scripts, Scripts{"showMask(true);"});
    EXPECT_TRUE(flow.OkEnabled());
    EXPECT_EQ(flow.BoxToggled(true).scripts, Scripts{"showMask(false);"});
    EXPECT_FALSE(flow.OkEnabled()) << "ticked without a criterion";
    EXPECT_EQ(flow.BoxToggled(false).scripts, Scripts{"showMask(true);"});
    const auto step = flow.Answer(Selection(3, "SEG=STAR"));
    EXPECT_TRUE(flow.Ticked());
    EXPECT_EQ(step.scripts, Scripts{"showMask(false);"});
    EXPECT_FALSE(step.close_with_ok) << "OK was not pressed";
    EXPECT_TRUE(flow.OkEnabled());
}

// With no page loaded, no scripts are made and OK decides at once: unticked closes, while ticked
// with an empty criterion is refused and shows the page.
TEST(AutoSelectionFlow, WithoutThePageOkDecidesAtOnce) {
    AutoSelectionFlow flow("MKT=11", 5000);
    flow.PageLoaded(false);
    EXPECT_TRUE(flow.BoxToggled(false).scripts.empty()) << "nothing to run in a page not there";
    EXPECT_TRUE(flow.OkPressed().close_with_ok) << "the box still unticks";

    AutoSelectionFlow empty("", 5000);
    empty.PageLoaded(false);
    empty.BoxToggled(true);
    const auto refused = empty.OkPressed();
    EXPECT_FALSE(refused.close_with_ok);
    EXPECT_TRUE(refused.show_page);
}

TEST(AutoSelectionFlow, APageThatFallsSilentLetsTheDialogGoOn) {
    AutoSelectionFlow flow("MKT=11", 5000);
    flow.PageLoaded(true);
    flow.OkPressed();
    // A verification that times out returns to Editing with a message, so OK can ask again. A page
    // that goes away while asked closes on the known criterion.
    const auto late = flow.VerifyTimedOut();
    EXPECT_TRUE(late.show_page);
    EXPECT_FALSE(late.message.empty());
    EXPECT_EQ(flow.Current(), State::Editing);
    EXPECT_EQ(flow.OkPressed().scripts, Scripts{"verifySelection();"}) << "OK asks again";
    // The page goes away while asked: the known criterion decides.
    EXPECT_TRUE(flow.PageLoaded(false).close_with_ok);
}

} // namespace
} // namespace velq
