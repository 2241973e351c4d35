#pragma once
// The table template ("modelli/TabDefault.tbd"): setting it from a table's appearance,
// restoring the factory copy, and handing its appearance to the tables that already exist.
// Plain C++ (pugixml); the dialog sits in ui/.
#include "tables/table_document.h"
#include "tables/table_store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

inline constexpr const char* kApplyingTemplateStatus =
    "Applicazione del modello a tutte le tabelle...";
inline constexpr const char* kTemplateAppliedStatus =
    "Il modello è stato applicato a tutte le tabelle.";

// The text of a VlQ2 table with its appearance elements (font, showgrid, highlight,
// backgroundColor, histogramEffect) set to `appearance`; every other element, and the order
// of the elements already there, is kept. nullopt when the text is not a VlQ2 document.
std::optional<std::string> ReplaceAppearanceXml(std::string_view text,
                                                const TableAppearance& appearance,
                                                std::string* error = nullptr);

struct TemplateChoice {
    bool restore_factory = false;   // else: the given appearance becomes the template
    bool apply_to_existing = false; // also rewrite the tables there are
    TableAppearance appearance;     // the table's current appearance (for "set")
};

struct TemplateOutcome {
    bool ok = true;
    // The template's appearance after the change (what restoring shows in the dialog).
    TableAppearance appearance;
    std::vector<std::string> applied;  // table names given the appearance
    std::vector<std::string> failures; // one text per table (or template) that failed
};

// Callbacks for the tables shown somewhere: `shown` (a detached window or the current
// table) takes the appearance in memory and returns true; the file is then left to that
// window, which saves it with the rest of its state.
struct TemplateTargets {
    std::function<bool(const std::string& name, const TableAppearance&)> shown;
};

// Sets or restores the template and, when asked, applies it to every "*.tbx" of the store's
// folder. Each rewritten file is replaced atomically; a file that cannot be read or is not a
// VlQ2 table is left as it was and reported.
TemplateOutcome ImpostaModelloTabella(const TableStore& store, const TemplateChoice& choice,
                                      const TemplateTargets& targets = {});

} // namespace velq
