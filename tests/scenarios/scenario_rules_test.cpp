// Applying a scenario: the clamp, the tab choice, the tabs put back, the name rule, and the
// registry of window kinds (order, answers that come later, elements kept for other builds).
#include "scenarios/scenario_rules.h"
#include "scenarios/window_kinds.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(ScenarioRules, ClampKeepsSizeAndBringsWindowsBackOnScreen) {
    // The second screen starts at x=1920, right of the first. `main` supplies the corner for
    // windows that fall entirely outside.
    const std::vector<ScenarioRect> screens = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
    const ScenarioRect main{100, 50, 0, 0};
    struct Case {
        const char* what;
        ScenarioRect in;
        bool is_main;
        ScenarioRect out;
    } cases[] = {
        {"inside stays", {10, 10, 300, 200}, false, {10, 10, 300, 200}},
        {"partly left of the screen", {-50, -20, 300, 200}, false, {0, 0, 300, 200}},
        {"on the second screen", {2000, 100, 300, 200}, false, {2000, 100, 300, 200}},
        {"main far outside goes to 0,0", {5000, 5000, 800, 600}, true, {0, 0, 800, 600}},
        {"other far outside goes to the main's corner", {-900, 4000, 300, 200}, false,
         {100, 50, 300, 200}},
        {"touching edge only is outside", {-300, 0, 300, 200}, false, {100, 50, 300, 200}},
        {"huge values do not overflow", {2147483000, 2147483000, 2147483, 2147483}, true,
         {0, 0, 2147483, 2147483}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ClampToScreens(k.in, screens, k.is_main, main), k.out) << k.what;
}

TEST(ScenarioRules, TabChoice) {
    const std::vector<std::string> tabs = {"Alert", "Titoli", "Indici"};
    // A name matches a tab without regard to case. A numeric string is taken as an index. An
    // unknown name, a negative index or an index past the end gives the last tab, and an empty
    // list gives -1.
    EXPECT_EQ(ChooseTab(tabs, "titoli"), 1);
    EXPECT_EQ(ChooseTab(tabs, "0"), 0);
    EXPECT_EQ(ChooseTab(tabs, "Sparita"), 2); // a table that no longer exists: the last tab
    EXPECT_EQ(ChooseTab(tabs, "-1"), 2);
    EXPECT_EQ(ChooseTab(tabs, "3"), 2);
    EXPECT_EQ(ChooseTab({}, "x"), -1);
    // Returns the table names with no tab in either list, compared without regard to case, in
    // their original order. "A" matches "a" and "b" matches "B", which leaves "C" and "d".
    EXPECT_EQ(MissingTableTabs({"A", "b", "C", "d"}, {"Alert", "a"}, {"B"}),
              (std::vector<std::string>{"C", "d"}));
}

TEST(ScenarioRules, OneNameRule) {
    // Letters, digits, inner spaces, hyphen and underscore pass. An empty or blank name, an outer
    // space, a dot, &, /, |, }, a tab or a non-ASCII byte is refused.
    for (const char* ok : {"Mio scenario", "a-b_c", "X1"})
        EXPECT_TRUE(IsValidObjectName(ok)) << ok;
    for (const char* bad : {"", " ", " lead", "trail ", "a.b", "a&b", "a/b", "..", "\xE8", "a|b",
                            "a}b", "a\tb"})
        EXPECT_FALSE(IsValidObjectName(bad)) << bad;
}

// Logs close and restore calls into a shared event list. Save reports one element whose "n" is the
// current window count. With `later`, the answer is held in pending_ until the test fires it.
class FakeKind final : public WindowKind {
public:
    FakeKind(std::string element, std::vector<std::string>& events, bool later = false)
        : element_(std::move(element)), events_(events), later_(later) {}
    std::string_view Element() const override { return element_; }
    void Save(std::function<void(Elements)> done) override {
        ScenarioElement e;
        e.kind = element_;
        e.SetVar("n", std::to_string(windows_));
        if (later_)
            pending_ = [done, e] { done({e}); };
        else
            done({e});
    }
    void CloseAll() override {
        events_.push_back("close " + element_);
        windows_ = 0;
    }
    void Restore(const ScenarioElement& e, RestoreContext&) override {
        events_.push_back("restore " + e.kind + " " + e.VarOr("n", "?"));
        ++windows_;
    }
    std::function<void()> pending_;

private:
    std::string element_;
    std::vector<std::string>& events_;
    bool later_;
    int windows_ = 0;
};

// SaveAll delivers the document only after every kind has answered. The elements are in
// registration order, so Chart is at index 1 even though it answered last.
TEST(WindowKinds, SaveWaitsForLateAnswersAndKeepsRegistrationOrder) {
    std::vector<std::string> events;
    FakeKind main("MainWnd", events), chart("Chart", events, true), push("PushForm", events);
    WindowKindRegistry registry;
    registry.Register(&main);
    registry.Register(&chart);
    registry.Register(&push);
    std::optional<ScenarioDoc> saved;
    registry.SaveAll([&](ScenarioDoc doc) { saved = std::move(doc); });
    EXPECT_FALSE(saved); // the chart has not answered yet
    chart.pending_();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->elements.size(), 3u);
    EXPECT_EQ(saved->elements[1].kind, "Chart");
    chart.pending_(); // a second answer is ignored
}

// Apply first calls CloseAll on each registered kind in registration order. Then it restores each
// element in document order, skipping Book because no kind is registered for it.
TEST(WindowKinds, ApplyClosesEverythingThenRestoresInDocumentOrder) {
    std::vector<std::string> events;
    FakeKind chart("Chart", events), push("PushForm", events);
    WindowKindRegistry registry;
    registry.Register(&chart);
    registry.Register(&push);
    ScenarioDoc doc;
    std::string error;
    ASSERT_TRUE(ParseScenarioXml("<VlqScenario><PushForm><var name='n' value='1'/></PushForm>"
                                 "<Book><var name='code' value='X'/></Book>"
                                 "<Chart><var name='n' value='2'/></Chart></VlqScenario>",
                                 doc, &error));
    RestoreContext context;
    registry.Apply(doc, context);
    EXPECT_EQ(events, (std::vector<std::string>{"close Chart", "close PushForm",
                                                "restore PushForm 1", "restore Chart 2"}));
    // The Book this build cannot show is written again, as it was.
    ScenarioDoc fresh;
    // KeepUnknown adds to `fresh` the elements of `doc` whose kind has no registered kind.
    fresh.elements.resize(1);
    fresh.elements[0].kind = "Chart";
    const std::string xml = WriteScenarioXml(registry.KeepUnknown(fresh, doc));
    EXPECT_NE(xml.find("<Book>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("value=\"X\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("PushForm"), std::string::npos) << xml; // known kinds are not copied
}

TEST(WindowKinds, StoredElementsEchoWhatWasRestored) {
    // StoredElementKind holds one element and Save returns it. It starts from
    // DefaultBannerElement, where TickerRow2 is "3", and each Restore replaces it.
    StoredElementKind banner(DefaultBannerElement());
    std::optional<WindowKind::Elements> out;
    banner.Save([&](WindowKind::Elements e) { out = std::move(e); });
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)[0].VarOr("TickerRow2", ""), "3");
    ScenarioElement mine = DefaultBannerElement();
    mine.SetVar("TickerRow2", "1");
    RestoreContext context;
    banner.Restore(mine, context);
    banner.Save([&](WindowKind::Elements e) { out = std::move(e); });
    EXPECT_EQ((*out)[0].VarOr("TickerRow2", ""), "1");
    EXPECT_EQ(DefaultMonitorElement().pos, (ScenarioRect{0, 100, 400, 400}));
}

} // namespace
} // namespace velq
