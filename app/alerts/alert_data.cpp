/*
 * Maps a Parametro value to its display texts through two tables kept in the order of AlertParam;
 * a value outside 0-5 gives an empty view.
 */
#include "alerts/alert_data.h"

#include <array>

namespace velq {

namespace {
// cp1252: 0xE0 is "a" with grave accent.
constexpr std::array<std::string_view, kParamCount> kNames = {
    "Ultimo Prezzo",   "Prezzo Acquisto",    "Prezzo Vendita",
    "Volume transaz.", "Quantit\xe0 totale", "Notizie sul titolo"};
// Same order as kNames: index 5 is the news condition.
constexpr std::array<std::string_view, kParamCount> kChoices = {
    "il Prezzo di una transazione", "il Prezzo di Acquisto", "il Prezzo di Vendita",
    "il Volume di una transazione", "la Quantit\xe0 Totale", "c'\xe8 una notizia in merito"};
} // namespace

std::string_view ConditionName(int parametro) {
    return parametro >= 0 && parametro < kParamCount ? kNames[parametro] : std::string_view{};
}

std::string_view ConditionChoice(int parametro) {
    return parametro >= 0 && parametro < kParamCount ? kChoices[parametro] : std::string_view{};
}

} // namespace velq
