/*
 * Computes every command's visibility and enabled state from one CommandFacts, with no other
 * state. It first decides whose selection counts: the detached window, the banner (which counts as
 * exactly one), or the Push tab. It then applies the per-command rules, and it leaves unset any
 * property that a rule does not decide in the current case.
 */
#include "frame/command_rules.h"

namespace velq {

CommandStates AbilitaPulsantiGiusti(const CommandFacts& f) {
    CommandStates s;
    // With no detached window, no banner and a tab other than Push, some and one both stay false,
    // so every command that depends on the selection is disabled.
    const bool table_context =
        f.detached_active || f.banner_instrument || f.tab == TabContext::Push;
    bool some = false;
    bool one = false;
    if (f.detached_active) {
        some = f.selected >= 1;
        one = f.selected == 1;
    } else if (f.banner_instrument) {
        some = one = true;
    } else if (f.tab == TabContext::Push) {
        some = f.selected >= 1;
        one = f.selected == 1;
    }
    // A banner click counts as a selection but not as a grid row, so commands that need a row's
    // facts exclude it.
    const bool row = some && !f.banner_instrument;
    const bool information = f.tab == TabContext::Information;
    const bool web = f.tab == TabContext::Web;

    // In every other context this visibility stays unset, and the window keeps what it had before.
    if (f.detached_active || f.tab == TabContext::Push)
        s[Command::AggiornaAutoInsert].visible = f.table_has_subsets;

    s[Command::NuovaTabella].enabled = !f.locked && f.online;
    s[Command::Stampa].enabled = !f.locked && f.online;
    s[Command::MenuTabella].enabled = !f.locked;
    // A locked terminal shows no menus and cannot be left.
    for (Command c : {Command::MenuFile, Command::MenuTabella, Command::MenuGrafici, Command::Esci})
        s[c].visible = !f.locked;
    s[Command::Preferenze].enabled = !f.locked;
    s[Command::SelezionaTutto].enabled = !f.locked;
    s[Command::Login].visible = !f.locked && !f.win_session_credentials;

    s[Command::AggiornaPagina].enabled = web || (table_context && f.pull);
    s[Command::CercaTitolo].enabled = true;

    // The table commands act on the detached window's table or the table shown; a click on
    // the banner alone gives them nothing to act on.
    const bool table_target = f.detached_active || (f.tab == TabContext::Push && f.table_shown);
    for (Command c : {Command::RinominaTabella, Command::EliminaTabella, Command::ProprietaTabella})
        s[c].enabled = !f.locked && table_context && table_target;
    s[Command::EsportaTabella].enabled = !f.locked && (table_context || information);

    s[Command::Grafico].enabled = one;
    s[Command::CercaStrumenti].enabled = one && !f.banner_instrument && row && !f.row_isin.empty();

    s[Command::CopiaDde].enabled = !f.locked && one;
    s[Command::ImpostaAlert].enabled = !f.locked && one;
    s[Command::RegistraAcquisto].enabled = !f.locked && one;
    s[Command::CopiaSelezione].enabled = !f.locked && some;

    // On the Alert tab, Elimina counts selected alerts; elsewhere it follows the row selection.
    // For example, two selected rows on the Push tab enable Elimina and CopiaSelezione but not
    // Grafico, which needs exactly one.
    s[Command::Elimina].enabled = f.tab == TabContext::Alert ? f.alert_selected >= 1 : some;
    s[Command::CopiaAppunti].enabled = !f.locked && (some || web || information);

    // Outside table, Information and Web contexts the detach command's visibility is left
    // unchanged.
    if (table_context || information)
        s[Command::SganciaPagina].visible = f.detach_push && !f.detached_active;
    else if (web)
        s[Command::SganciaPagina].visible = f.detach_web;

    // Depth needs exactly one real row whose instrument reports at least one level.
    s[Command::Profondita].enabled = !f.banner_instrument && one && row && f.row_level_count >= 1;
    s[Command::AggiornaQuotazioni].visible = f.pull;
    return s;
}

} // namespace velq
