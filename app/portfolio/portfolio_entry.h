#pragma once
// The checks of the portfolio's dialogs, apart from the widgets: what the user typed, the
// message that refuses it (and the field to go back to), or the question to ask first.
#include "portfolio/portfolio_records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// A number as typed: "." or "," as decimal separator, blanks around; nullopt otherwise.
std::optional<double> ReadTypedNumber(std::string_view text);

enum class EntryField { None, Code, Price, Quantity, Commission, Amount };

struct EntryCheck {
    bool ok = false;
    std::string message;        // cp1252; the refusal (caption "Attenzione") when !ok
    EntryField field = EntryField::None;
    bool error_caption = false; // caption "Errore" instead of "Attenzione"
    std::string confirm;        // when ok: a question to ask before going on ("" none)
    double price = 0, quantity = 0, commission = 0;
};

// "Registrazione acquisto titoli" (sale false) and "Registrazione vendita titoli" (sale true).
// `available`: liquidity for a purchase, the holding for a sale.
EntryCheck CheckTrade(bool sale, std::string_view price, std::string_view quantity,
                      std::string_view commission, double available);
// "Operazioni bancarie"; `liquidity` is the account's.
EntryCheck CheckBanking(bool withdrawal, std::string_view amount, double liquidity);
// "Definizione di un nuovo conto": the name as it will be stored, or the refusal.
struct AccountCheck {
    std::optional<std::string> name;
    std::string message;
    double commission = 0;
};
AccountCheck CheckNewAccount(std::string_view code, std::string_view commission,
                             const std::vector<std::string>& existing);

} // namespace velq
