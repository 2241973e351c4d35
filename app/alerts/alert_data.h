#pragma once
// One alert (TDatiAlert) and the names of its conditions. Texts are cp1252 bytes, like every
// text of the core; the windows convert at their edge.
#include <cstdint>
#include <string>
#include <string_view>

namespace velq {

// Parametro: which value an alert watches.
enum AlertParam : std::uint8_t {
    kParamLast = 0,        // last trade price
    kParamBid = 1,         // bid price
    kParamAsk = 2,         // ask price
    kParamLastVolume = 3,  // quantity of the last trade
    kParamTotalVolume = 4, // total traded quantity
    kParamNews = 5,        // news about the instrument
};
constexpr int kParamCount = 6;

// Segnalazione bits.
constexpr int kSignalBeep = 1;
constexpr int kSignalMail = 2;

// Stato.
enum AlertState : std::uint8_t { kStateDisabled = 0, kStateWaiting = 1, kStateFired = 2 };

struct TDatiAlert {
    double Minimo = 0;       // 0: no lower limit
    double Massimo = 0;      // 0: no upper limit
    double ValoreScatto = 0; // the value that fired it (0 for news)
    std::string Codice;
    std::string Isin;
    std::string Descrizione;
    std::string Notizia; // the headline of a fired news alert
    std::uint8_t Parametro = kParamLast;
    int Segnalazione = kSignalBeep;
    std::uint8_t Stato = kStateWaiting;
    std::string Annotazioni;
    std::string Email;

    bool IsNews() const { return Parametro == kParamNews; }
    bool HasLimit() const { return Minimo != 0 || Massimo != 0; }
    bool operator==(const TDatiAlert&) const = default;
};

// "Ultimo Prezzo", "Prezzo Acquisto", ... (the list column and the mail); "" out of range.
std::string_view ConditionName(int parametro);
// "il Prezzo di una transazione", ... (the dialog's choice list); "" out of range.
std::string_view ConditionChoice(int parametro);

} // namespace velq
