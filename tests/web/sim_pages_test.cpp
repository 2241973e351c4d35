// velqsim's instrument pages: the request target's reader and what the pages do with the query.
#include "base/ascii.h"
#include "base/base64.h"
#include "calendar.h"
#include "faults.h"
#include "instrument_pages.h"
#include "market.h"
#include "price_path.h"
#include "search_site.h"
#include "universe.h"
#include "web_request.h"

#include <gtest/gtest.h>

namespace velq::sim {
namespace {

// The query is split at '&' with empty pairs skipped; %20 and '+' both decode to spaces. A name
// without '=' gives "", a repeated name keeps its first value, and a missing name gives nullopt.
TEST(SimWebRequest, TargetsReadOrRefused) {
    const auto r = ParseWebTarget("/a/b.aspx?x=1&&y=A%20B+C&z&x=2");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path, "/a/b.aspx");
    EXPECT_EQ(r->Param("x"), "1") << "the first value";
    EXPECT_EQ(r->Param("y"), "A B C");
    EXPECT_EQ(r->Param("z"), "");
    EXPECT_FALSE(r->Param("w"));
    // Refused: an empty target, one not starting with '/', a cut-off or non-hex percent escape,
    // and a target longer than kMaxWebTarget.
    for (const std::string& bad : std::vector<std::string>{"", "a?b=1", "/x?c=%4", "/x?c=%G1",
                                  "/" + std::string(kMaxWebTarget, 'a')}) {
        SCOPED_TRACE(bad.substr(0, 20));
        EXPECT_FALSE(ParseWebTarget(bad));
    }
    // "/" plus kMaxWebTarget-1 characters is exactly kMaxWebTarget long, so the cap itself is
    // allowed.
    EXPECT_TRUE(ParseWebTarget("/" + std::string(kMaxWebTarget - 1, 'a'))) << "at the cap";
}

// The callback tells SearchSitePages whether an instrument index is subscribed. While it answers
// true, the ticker JSON stays the same over 20 requests; once it answers false, a change must show
// within 50.
TEST(SimTickerPrices, ARowMovesOnlyTheInstrumentsNobodySubscribes) {
    const Universe universe = BuildUniverse(1);
    const PricePath path(universe, 1);
    Market market(universe, path, 1, LocalNow());
    const FaultSettings faults;
    bool all_watched = true;
    const MarketPageSource pages =
        SearchSitePages(universe, market, faults, [&](std::size_t) { return all_watched; });
    const auto first = pages("/ticker/prezzi/ftsemib.json");
    ASSERT_TRUE(first && first->size() > 2);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(pages("/ticker/prezzi/ftsemib.json"), first) << "subscribed: the market moves them";
    all_watched = false;
    bool moved = false;
    for (int i = 0; i < 50 && !moved; ++i)
        moved = pages("/ticker/prezzi/ftsemib.json") != first;
    EXPECT_TRUE(moved);
}

// A target that fails to parse records a failure and gives nullopt, so callers that dereference
// the result only run on parsed targets.
class SimPages : public ::testing::Test {
protected:
    std::optional<WebAnswer> Get(const std::string& target) {
        const auto r = ParseWebTarget(target);
        EXPECT_TRUE(r) << target;
        return r ? InstrumentPage(*r, universe_) : std::nullopt;
    }
    Universe universe_ = BuildUniverse(1);
};

// The code is Base64-encoded and then percent-encoded, because Base64 may hold '+', '/' and '='.
// Without eid the page gives 403; a Base64 value naming no instrument, or one that is not Base64,
// gives 404.
TEST_F(SimPages, DetailPageNeedsTheSessionAndAKnownCode) {
    const std::string code = universe_.instruments.front().code;
    const std::string encoded = PercentEncode(Base64Encode(code));
    EXPECT_EQ(Get("/Instrument/scheda.aspx?code=" + encoded)->status, 403) << "no eid";
    EXPECT_EQ(Get("/Instrument/scheda.aspx?eid=x&code=WlpaWg%3D%3D")->status, 404) << "ZZZZ";
    EXPECT_EQ(Get("/Instrument/scheda.aspx?eid=x&code=!!")->status, 404) << "not Base64";
    const auto page = Get("/Instrument/scheda.aspx?eid=x&code=" + encoded);
    ASSERT_EQ(page->status, 200);
    // The page body must hold these ids and the instrument code in single quotes.
    for (const std::string& id : {std::string("QVTrick"), std::string("addtrickfondi"),
                                  std::string("detttrickfondi"), "'" + code + "'"})
        EXPECT_NE(page->body.find(id), std::string::npos) << id;
}

// The esc value holds a closing script tag and a quote, percent-encoded; they must not reach the
// body raw. Count.aspx answers with the number of matches: "1" for the first symbol, "0" for an
// empty criterion, 403 without eid. Paths that are not instrument pages give nullopt.
TEST_F(SimPages, AutoSelectionEchoesTheCriterionAsTextAndCountsIt) {
    const auto page = Get("/Watchlist/AutoSelection.aspx?eid=x&esc=%3C%2Fscript%3E%27&mr=50");
    ASSERT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find("</script>'"), std::string::npos) << "no markup from the query";
    EXPECT_NE(page->body.find("verifySelection"), std::string::npos);
    const std::string symbol = universe_.instruments.front().symbol;
    EXPECT_EQ(Get("/Watchlist/Count.aspx?eid=x&c=MKT%3D11%3BTXT%3D" + symbol)->body, "1");
    EXPECT_EQ(Get("/Watchlist/Count.aspx?eid=x&c=")->body, "0");
    EXPECT_EQ(Get("/Watchlist/Count.aspx?c=MKT%3D11")->status, 403);
    EXPECT_FALSE(Get("/news/index.html")) << "other pages are not these";
}

} // namespace
} // namespace velq::sim
