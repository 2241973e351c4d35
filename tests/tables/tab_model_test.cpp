// The tab strip's order: alert first, information frames newest first, web pages by name,
// tables by name (byte order); look-up by name without case.
#include "frame/tab_model.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

std::vector<std::string> Names(const std::vector<TTab>& tabs) {
    std::vector<std::string> out;
    for (const TTab& t : tabs)
        out.push_back(t.Name);
    return out;
}

TTab Tab(TTabKind kind, std::string name) {
    TTab t;
    t.Kind = kind;
    t.Name = std::move(name);
    return t;
}

TEST(TabModel, InserisciTabKeepsTheKindsInTheirBands) {
    std::vector<TTab> tabs = {Tab(TTabKind::ttAlert, "Alert")};
    InserisciTab(tabs, Tab(TTabKind::ttPush, "Titoli"));
    InserisciTab(tabs, Tab(TTabKind::ttPush, "Azioni"));
    InserisciTab(tabs, Tab(TTabKind::ttWeb, "Notizie"));
    InserisciTab(tabs, Tab(TTabKind::ttKdsCom, "Comunicati"));
    InserisciTab(tabs, Tab(TTabKind::ttWeb, "Borsa"));
    EXPECT_EQ(InserisciTab(tabs, Tab(TTabKind::ttKdsDoc, "Documenti")), 1);
    InserisciTab(tabs, Tab(TTabKind::ttPush, "azioni")); // byte order: after "Titoli"
    EXPECT_EQ(Names(tabs), (std::vector<std::string>{"Alert", "Documenti", "Comunicati", "Borsa",
                                                     "Notizie", "Azioni", "Titoli", "azioni"}));
    EXPECT_EQ(TrovaTab(tabs, "TITOLI", TTabKind::ttPush), 6);
    EXPECT_EQ(TrovaTab(tabs, "*", TTabKind::ttPush), 5);
    EXPECT_EQ(TrovaTab(tabs, "Titoli", TTabKind::ttWeb), -1);
    EXPECT_EQ(tabs[0].Image(), 11);
    EXPECT_EQ(tabs[5].Image(), 5);
}

// A locked terminal removes the alert tab; the bands hold without it and it comes back first.
TEST(TabModel, WithoutTheAlertTabTheOrderStartsAtZero) {
    std::vector<TTab> tabs = {Tab(TTabKind::ttPush, "Titoli")};
    EXPECT_EQ(InserisciTab(tabs, Tab(TTabKind::ttPush, "Azioni")), 0);
    EXPECT_EQ(InserisciTab(tabs, Tab(TTabKind::ttWeb, "Borsa")), 0);
    EXPECT_EQ(InserisciTab(tabs, Tab(TTabKind::ttAlert, "Alert")), 0);
    EXPECT_EQ(Names(tabs), (std::vector<std::string>{"Alert", "Borsa", "Azioni", "Titoli"}));
}

} // namespace
} // namespace velq
