/*
 * Tests AbilitaPulsantiGiusti. It maps a CommandFacts picture of the frame to a CommandState for
 * each Command. The facts cover connection, lock, tab kind, shown table, detached window and
 * selections. Each case builds its facts, looks up one command and compares the optional visible
 * and enabled flags. An empty optional means the rules leave that property unset.
 */
#include "frame/command_rules.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Facts for an online, unlocked table tab with its table shown and a given number of rows
// selected; cases start here or from default facts and change fields.
CommandFacts OnTable(int selected = 0) {
    CommandFacts f;
    f.online = true;
    f.tab = TabContext::Push;
    f.table_shown = true;
    f.selected = selected;
    return f;
}

// One expectation: the facts, the command looked up and the flags it must get.
struct Case {
    const char* what;
    CommandFacts facts;
    Command command;
    // An empty optional expects the property to be left unset, not set to false.
    std::optional<bool> visible;
    std::optional<bool> enabled;
};

std::vector<Case> Cases() {
    std::vector<Case> c;
    // Takes the facts by value, so each case edits its own copy.
    auto with = [](CommandFacts f, auto change) {
        change(f);
        return f;
    };
    // Table commands need a table to act on and an unlocked account.
    c.push_back({"table tab", OnTable(), Command::ProprietaTabella, std::nullopt, true});
    c.push_back({"locked", with(OnTable(), [](auto& f) { f.locked = true; }),
                 Command::ProprietaTabella, std::nullopt, false});
    c.push_back({"alert tab", with(OnTable(), [](auto& f) { f.tab = TabContext::Alert; }),
                 Command::RinominaTabella, std::nullopt, false});
    c.push_back({"table tab whose table is not loaded",
                 with(OnTable(), [](auto& f) { f.table_shown = false; }), Command::EliminaTabella,
                 std::nullopt, false});
    // A banner instrument does not enable table commands on the alert tab.
    c.push_back({"banner instrument on the alert tab",
                 with(CommandFacts{},
                      [](auto& f) {
                          f.tab = TabContext::Alert;
                          f.banner_instrument = true;
                      }),
                 Command::ProprietaTabella, std::nullopt, false});
    // An active detached window enables table commands even over a web tab.
    c.push_back({"detached window over a web tab",
                 with(CommandFacts{},
                      [](auto& f) {
                          f.tab = TabContext::Web;
                          f.detached_active = true;
                      }),
                 Command::EliminaTabella, std::nullopt, true});
    c.push_back({"export on an information tab",
                 with(CommandFacts{}, [](auto& f) { f.tab = TabContext::Information; }),
                 Command::EsportaTabella, std::nullopt, true});
    c.push_back({"export on the alert tab",
                 with(CommandFacts{}, [](auto& f) { f.tab = TabContext::Alert; }),
                 Command::EsportaTabella, std::nullopt, false});
    // New table: online and unlocked.
    c.push_back({"new table online", OnTable(), Command::NuovaTabella, std::nullopt, true});
    c.push_back({"new table offline", with(OnTable(), [](auto& f) { f.online = false; }),
                 Command::NuovaTabella, std::nullopt, false});
    // When locked, the table menu is both hidden and disabled.
    c.push_back({"table menu locked", with(OnTable(), [](auto& f) { f.locked = true; }),
                 Command::MenuTabella, false, false});
    // Automatic insertion refresh: shown for managed tables only; elsewhere left alone.
    c.push_back({"managed table", with(OnTable(), [](auto& f) { f.table_has_subsets = true; }),
                 Command::AggiornaAutoInsert, true, std::nullopt});
    c.push_back({"plain table", OnTable(), Command::AggiornaAutoInsert, false, std::nullopt});
    // On a web tab the refresh command is neither shown nor hidden.
    c.push_back({"web tab", with(CommandFacts{}, [](auto& f) { f.tab = TabContext::Web; }),
                 Command::AggiornaAutoInsert, std::nullopt, std::nullopt});
    // Detaching: _DetachPush for tables, never from a detached window; _Detach for web tabs.
    c.push_back({"detach allowed", with(OnTable(), [](auto& f) { f.detach_push = true; }),
                 Command::SganciaPagina, true, std::nullopt});
    c.push_back({"detach not allowed", OnTable(), Command::SganciaPagina, false, std::nullopt});
    c.push_back({"detach from a detached window",
                 with(OnTable(),
                      [](auto& f) {
                          f.detach_push = true;
                          f.detached_active = true;
                      }),
                 Command::SganciaPagina, false, std::nullopt});
    c.push_back({"detach a web tab",
                 with(CommandFacts{},
                      [](auto& f) {
                          f.tab = TabContext::Web;
                          f.detach_web = true;
                      }),
                 Command::SganciaPagina, true, std::nullopt});
    // On the alert tab detaching is left unset even with _DetachPush.
    c.push_back({"detach on the alert tab",
                 with(CommandFacts{},
                      [](auto& f) {
                          f.tab = TabContext::Alert;
                          f.detach_push = true;
                      }),
                 Command::SganciaPagina, std::nullopt, std::nullopt});
    // Selection: one or some rows of the grid that has the focus.
    c.push_back({"chart with one row", OnTable(1), Command::Grafico, std::nullopt, true});
    // The chart needs exactly one row, while copying the selection takes two.
    c.push_back({"chart with two rows", OnTable(2), Command::Grafico, std::nullopt, false});
    c.push_back(
        {"copy selection with two rows", OnTable(2), Command::CopiaSelezione, std::nullopt, true});
    // Table rows do not count while the alert tab is shown; selected alerts do.
    c.push_back({"rows selected but the alert tab shown",
                 with(OnTable(3), [](auto& f) { f.tab = TabContext::Alert; }), Command::Elimina,
                 std::nullopt, false});
    c.push_back({"alerts selected",
                 with(CommandFacts{},
                      [](auto& f) {
                          f.tab = TabContext::Alert;
                          f.alert_selected = 1;
                      }),
                 Command::Elimina, std::nullopt, true});
    // With a detached window active, selected is read as that window's grid selection.
    c.push_back({"detached grid selection counts, not the main one",
                 with(OnTable(0),
                      [](auto& f) {
                          f.detached_active = true;
                          f.selected = 1;
                      }),
                 Command::ImpostaAlert, std::nullopt, true});
    c.push_back({"banner instrument stands for one row",
                 with(CommandFacts{}, [](auto& f) { f.banner_instrument = true; }),
                 Command::Grafico, std::nullopt, true});
    // Levels alone do not enable depth for a banner instrument; a table row with at least one
    // level does.
    c.push_back({"but gives no row for the depth",
                 with(CommandFacts{},
                      [](auto& f) {
                          f.banner_instrument = true;
                          f.row_level_count = 5;
                      }),
                 Command::Profondita, std::nullopt, false});
    c.push_back({"depth of a row with levels",
                 with(OnTable(1), [](auto& f) { f.row_level_count = 1; }), Command::Profondita,
                 std::nullopt, true});
    c.push_back({"copy to clipboard on a web tab",
                 with(CommandFacts{}, [](auto& f) { f.tab = TabContext::Web; }),
                 Command::CopiaAppunti, std::nullopt, true});
    // A locked terminal: no menus, no way out, no preferences.
    for (Command command : {Command::MenuFile, Command::MenuGrafici, Command::Esci}) {
        c.push_back({"menu bar unlocked", OnTable(), command, true, std::nullopt});
        c.push_back({"menu bar locked", with(OnTable(), [](auto& f) { f.locked = true; }), command,
                     false, std::nullopt});
    }
    c.push_back({"preferences locked", with(OnTable(), [](auto& f) { f.locked = true; }),
                 Command::Preferenze, std::nullopt, false});
    // Login is hidden when the desktop session supplies the credentials.
    c.push_back({"login with the desktop session's credentials",
                 with(OnTable(), [](auto& f) { f.win_session_credentials = true; }), Command::Login,
                 false, std::nullopt});
    c.push_back({"login", OnTable(), Command::Login, true, std::nullopt});
    // Pull mode.
    c.push_back({"refresh quotes in pull mode", with(OnTable(), [](auto& f) { f.pull = true; }),
                 Command::AggiornaQuotazioni, true, std::nullopt});
    // Page refresh on a table is enabled in pull mode and disabled in push mode.
    c.push_back({"page refresh on a table in pull mode",
                 with(OnTable(), [](auto& f) { f.pull = true; }), Command::AggiornaPagina,
                 std::nullopt, true});
    c.push_back({"page refresh on a table in push mode", OnTable(), Command::AggiornaPagina,
                 std::nullopt, false});
    return c;
}

TEST(CommandRules, TableOfCases) {
    for (const Case& c : Cases()) {
        // The returned states are indexed by Command, and each case checks only its own entry.
        const CommandState state = AbilitaPulsantiGiusti(c.facts)[c.command];
        EXPECT_EQ(state.visible, c.visible) << c.what;
        EXPECT_EQ(state.enabled, c.enabled) << c.what;
    }
}

} // namespace
} // namespace velq
