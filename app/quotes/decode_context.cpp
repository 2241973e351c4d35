/*
 * Fills and reads the session's lookups for the quote decoder: code-to-name lists whose keys
 * compare without regard to ASCII case, and market phase names where a name set by the service
 * takes precedence over the built-in table. Phase keys are upper-cased before they index the
 * 256-entry arrays, and one bit per key records whether the service named it, so a phase the
 * service named with an empty string still hides its built-in name. ClearService drops every
 * service name, and lookups then fall back to the built-in names.
 */
#include "quotes/decode_context.h"

#include "base/ascii.h"
#include "base/ole_date.h"

#include <chrono>
#include <ctime>

namespace velq {

// A code already present in any case keeps its stored spelling and takes only the new name:
// Set("abc", "X") then Set("ABC", "Y") leaves the key "abc" with the name "Y".
void CodeNameList::Set(std::string_view code, std::string_view name) {
    const auto it = names_.find(code);
    if (it != names_.end())
        it->second.assign(name);
    else
        names_.emplace(std::string(code), std::string(name));
}

const std::string* CodeNameList::Find(std::string_view code) const {
    const auto it = names_.find(code);
    return it == names_.end() ? nullptr : &it->second;
}

void MarketPhaseNames::SetServiceName(char phase, std::string name) {
    const auto key = static_cast<unsigned char>(AsciiUpper(phase));
    service_[key] = std::move(name);
    listed_.set(key);
}

void MarketPhaseNames::ClearService() {
    for (auto& s : service_)
        s.clear();
    listed_.reset();
}

std::string_view MarketPhaseNames::Name(char phase) const {
    const auto key = static_cast<unsigned char>(AsciiUpper(phase));
    // A listed key returns the service's string even when it is empty.
    if (listed_.test(key))
        return service_[key];
    return BuiltInName(phase);
}

// Matched as received, without upper-casing: Name passes on the original character, so a
// lower-case 'n' finds no built-in name even though Name finds a service name set for 'N'.
std::string_view MarketPhaseNames::BuiltInName(char phase) {
    switch (phase) {
    case '1':
        return "Connessione";
    case '2':
        return "PreAsta Preventiva";
    case '3':
        return "Asta Preventiva";
    case '4':
        return "PreAsta Definitiva";
    case '5':
        return "Asta Definitiva";
    case '8':
        return "Sottoscrizione";
    case '9':
    case 'D':
        return "Chiusura";
    case 'A':
        return "Apertura";
    case 'C':
        return "Canc. Contratti";
    case 'E':
    case 'F':
        return "Mercato chiuso";
    case 'H':
        return "TAH - Negoziazione";
    case 'I':
        return "Inizio Serv.";
    case 'J':
        return "Pre-chiusura";
    case 'K':
        return "Validazione di chiusura";
    case 'L':
        return "Asta di chiusura";
    case 'M':
        return "Management phase";
    case 'N':
        return "Negoziazione";
    case 'P':
        return "Pre-Apertura";
    case 'R':
        return "Riammesso";
    case 'S':
        return "Sospeso";
    case 'V':
        return "Validazione";
    case 'X':
        return "Negoziazione Prezzo Chiusura";
    default:
        return {};
    }
}

} // namespace velq
