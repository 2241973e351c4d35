#pragma once
// The rules of "Gestione contenuti": which entries each page lists, which buttons are offered,
// and whether a name typed in place is accepted (the error text when it is not).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

enum class ContentPage { Scenari = 0, Tabelle = 1, Grafici = 2, PagineWeb = 3, Kds = 4 };
inline constexpr int kContentPages = 5;

struct ContentButtons {
    bool apri = true;
    bool elimina = true;
    bool rinomina = true;
};

// `selected`: rows selected; `first_text`: the text of the first of them.
ContentButtons ContentButtonRules(ContentPage page, int selected, std::string_view first_text);

// The scenarios listed: the store's order without "default" (without case).
std::vector<std::string> ListedScenarios(const std::vector<std::string>& names);
// The web pages of the account: parameter names not beginning with "_", in order.
std::vector<std::string> ListedWebPages(const std::vector<std::string>& param_names);
// The captions of the information pages, in the order of their tab kinds.
const std::vector<std::string>& KdsPages();

// nullopt when the new name may be used; else the error text (cp1252, like the names it
// quotes). Names are compared without case
// against the store's names (in service mode the local folders say nothing).
std::optional<std::string> CheckNewScenarioName(const std::vector<std::string>& scenarios,
                                                std::string_view name);
std::optional<std::string> CheckNewTableName(const std::vector<std::string>& tables,
                                             std::string_view old_name, std::string_view name);

} // namespace velq
