#pragma once
// Which commands of the main window are shown and enabled (AbilitaPulsantiGiusti), as a pure
// function of what is on screen: the kind of the current tab, whether a table is shown, the
// selection, the session's switches and whether a detached table window is active. The
// window gathers the facts, calls this, and applies the result to its actions.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace velq {

enum class TabContext { None, Web, Push, Alert, Information };

struct CommandFacts {
    bool locked = false;          // restricted account, not unlocked
    bool online = false;          // session logged in
    bool detached_active = false; // the active window is a detached table window
    bool banner_instrument = false;
    TabContext tab = TabContext::None;
    bool table_shown = false;       // the current tab's table is loaded in the main grid
    bool table_has_subsets = false; // of the detached window's table, else the current table
    int selected = 0;               // selected rows: the detached grid's, else the main grid's
    int alert_selected = 0;         // selected rows of the alert list
    bool detach_push = false;       // session parameter _DetachPush is "1"
    bool detach_web = false;        // session parameter _Detach reads as a number other than 0
    bool pull = false;              // session parameter _Pull
    bool win_session_credentials = false; // setting UseWinSessionCredentials
    // The first selected row (when some are selected and the banner is not involved).
    std::string row_isin;
    int row_level_count = 0;
};

enum class Command : std::size_t {
    NuovaTabella,       // "&Nuova tabella..."
    RinominaTabella,    // "&Rinomina tabella"
    EliminaTabella,     // "&Elimina tabella"
    ProprietaTabella,   // "Pr&oprietà tabella..."
    EsportaTabella,     // "E&sporta tabella..."
    MenuTabella,        // the "Tabella" menu
    AggiornaAutoInsert, // "Aggiorna inserimento automatico"
    SganciaPagina,      // "&Sgancia questa pagina"
    AggiornaPagina,     // "&Aggiorna"
    AggiornaQuotazioni, // "Aggiorna &quotazioni"
    CercaTitolo,        // "Cerc&a Titolo..."
    Grafico,            // "&Grafico" and the "&Grafici e quotazioni" menu
    CercaStrumenti,     // "Cerca" menu: options, futures, covered warrants of the instrument
    CopiaDde,           // "C&opia collegamento DDE"
    ImpostaAlert,       // "&Imposta Alert"
    RegistraAcquisto,   // "Registra Acquisto"
    CopiaSelezione,     // "Copia intera selezione"
    Elimina,            // "&Elimina" (rows or alerts)
    CopiaAppunti,       // "&Copia negli appunti"
    Stampa,             // "&Stampa..."
    Profondita,         // "&Profondità di mercato (book)"
    MenuFile,           // the "File" menu (the menu bar's entries hide on a locked terminal)
    MenuGrafici,        // the "Grafici e quotazioni" menu of the menu bar
    Preferenze,         // "&Preferenze..."
    SelezionaTutto,     // "&Seleziona tutto"
    Login,              // "&Login..."
    Esci,               // "Logout / &Esci"
    Count
};

// A rule may leave a property as it was (nullopt): the window keeps the previous state.
struct CommandState {
    std::optional<bool> visible;
    std::optional<bool> enabled;
};

class CommandStates {
public:
    const CommandState& operator[](Command c) const { return states_[static_cast<std::size_t>(c)]; }
    CommandState& operator[](Command c) { return states_[static_cast<std::size_t>(c)]; }

private:
    std::array<CommandState, static_cast<std::size_t>(Command::Count)> states_{};
};

CommandStates AbilitaPulsantiGiusti(const CommandFacts& facts);

} // namespace velq
