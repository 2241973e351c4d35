/*
 * Pure decisions for the content pages, with no file access. They cover which buttons a selection
 * enables, which names each list shows, and which typed names are refused, with the error text.
 * The name checks first compare without case through ContainsNoCase and only then apply
 * IsValidObjectName, so a clash is reported before an invalid form.
 */
#include "scenarios/content_rules.h"

#include "base/ascii.h"
#include "scenarios/scenario_rules.h"

namespace velq {
namespace {

bool ContainsNoCase(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names)
        if (EqualsNoCase(n, name))
            return true;
    return false;
}

const char kInvalidName[] = "Il nome immesso non \xE8 valido.";

} // namespace

ContentButtons ContentButtonRules(ContentPage page, int selected, std::string_view first_text) {
    ContentButtons b;
    switch (page) {
    case ContentPage::Scenari:
        // Delete and rename need a selection whose first row is not "[Predefinito]"; for example,
        // two rows starting with it disable both. Apri keeps its default, true.
        b.elimina = b.rinomina = selected > 0 && first_text != "[Predefinito]";
        break;
    case ContentPage::Tabelle:
        b.elimina = b.rinomina = selected > 0;
        break;
    case ContentPage::Grafici:
        // Open and rename need exactly one row, delete needs any number. With no rows, all three
        // are off.
        b.apri = b.rinomina = selected == 1;
        b.elimina = selected > 0;
        break;
    case ContentPage::PagineWeb:
    case ContentPage::Kds:
        // These pages keep apri true and never allow delete or rename.
        b.elimina = b.rinomina = false;
        break;
    }
    return b;
}

std::vector<std::string> ListedScenarios(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (!EqualsNoCase(n, "default"))
            out.push_back(n);
    return out;
}

std::vector<std::string> ListedWebPages(const std::vector<std::string>& param_names) {
    std::vector<std::string> out;
    for (const std::string& n : param_names)
        if (!n.empty() && n[0] != '_')
            out.push_back(n);
    return out;
}

const std::vector<std::string>& KdsPages() {
    // Built once on first call and returned by reference, so a caller may keep the reference. The
    // order must match the tab kinds.
    static const std::vector<std::string> pages = {
        "KDS: Comunicati", "KDS: Avvisi", "KDS: Documenti", "KDS: Bonds",
        "KDS: Eventi",     "KDS: Studi",  "KDS: Analisi JCF"};
    return pages;
}

std::optional<std::string> CheckNewScenarioName(const std::vector<std::string>& scenarios,
                                                std::string_view name) {
    if (ContainsNoCase(scenarios, name))
        return "Esiste gi\xE0 uno scenario di nome \"" + std::string(name) + "\".";
    if (!IsValidObjectName(name))
        return std::string(kInvalidName);
    return std::nullopt;
}

std::optional<std::string> CheckNewTableName(const std::vector<std::string>& tables,
                                             std::string_view old_name, std::string_view name) {
    // The same table under another case is a rename, not a clash.
    if (!EqualsNoCase(old_name, name) && ContainsNoCase(tables, name))
        return std::string("Esiste gi\xE0 una tabella con questo nome.");
    if (!IsValidObjectName(name))
        return std::string(kInvalidName);
    return std::nullopt;
}

} // namespace velq
