#include "quotes/decode_context.h"

#include "base/ascii.h"
#include "base/ole_date.h"

#include <chrono>
#include <ctime>

namespace velq {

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
    if (listed_.test(key))
        return service_[key];
    return BuiltInName(phase);
}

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

double LocalNowOle() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    if (ms < 0)
        ms = 0;
    // Every quote line asks: the local time of the current second is worked out once.
    thread_local std::time_t cached_second = -1;
    thread_local double cached_ole = 0;
    if (t != cached_second) {
        std::tm local{};
        localtime_r(&t, &local);
        DateTimeParts parts;
        parts.year = local.tm_year + 1900;
        parts.month = local.tm_mon + 1;
        parts.day = local.tm_mday;
        parts.hour = local.tm_hour;
        parts.minute = local.tm_min;
        parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
        cached_ole = EncodeOleDate(parts).value_or(0.0);
        cached_second = t;
    }
    return cached_ole == 0 ? 0.0 : cached_ole + static_cast<double>(ms) / 86'400'000.0;
}

} // namespace velq
